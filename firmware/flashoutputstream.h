#pragma once

#include <QByteArray>
#include <QList>

namespace FirmwareTool {

// The uploader's standard output as a stream of lines. Pipe reads split the output wherever
// they like: a read may end inside a line or hold several lines. Bytes are appended as they
// arrive; complete lines (ended by CR or LF; empty lines dropped) are taken one at a time,
// and the unfinished tail waits for the next read. The most recent lines taken are kept, so
// that a pattern spanning lines can be searched.
class FlashOutputStream {
public:
    // Appends a read. A tail that grows past maxLineBytes without a line end is cut there
    // and becomes a line of its own, so that endless output without line ends stays bounded.
    void append(const QByteArray& bytes);
    // Takes the next complete line without its line end; false when none is complete yet.
    bool nextLine(QByteArray* line);
    // Takes the unfinished tail as a last line (at the end of the output); false when the
    // tail is empty.
    bool takeTail(QByteArray* line);
    // The lines taken so far, each followed by LF, cut to the last recentBytes bytes.
    const QByteArray& recent() const { return m_recent; }
    // Forgets everything (a new run).
    void clear();

    static constexpr int maxLineBytes = 64 * 1024;
    static constexpr int recentBytes = 8 * 1024;

private:
    void remember(const QByteArray& line);

    QByteArray m_pending;
    QByteArray m_recent;
};

}  // namespace FirmwareTool
