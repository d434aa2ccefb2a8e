/*
 * Buffers appended bytes in m_pending and hands them out one line at a time. nextLine cuts the
 * text before the first CR or LF and drops that one byte; takeTail also releases an unterminated
 * remainder. Every line handed out passes through remember, which keeps only the newest
 * recentBytes bytes.
 */
#include "firmware/flashoutputstream.h"

namespace FirmwareTool {

namespace {
bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}
}  // namespace

void FlashOutputStream::append(const QByteArray& bytes) {
    m_pending.append(bytes);
}

bool FlashOutputStream::nextLine(QByteArray* line) {
    for (;;) {
        int end = -1;
        for (int i = 0; i < m_pending.size(); ++i) {
            if (isLineEnd(m_pending.at(i))) {
                end = i;
                break;
            }
        }
        if (end < 0) {
            // Example: 70000 pending bytes with no line end exceed 65536, so the first 65536 bytes
            // become a line and 4464 remain; with 60000 pending bytes the call returns false and
            // waits.
            if (m_pending.size() <= maxLineBytes) {
                return false;
            }
            end = maxLineBytes;  // no line end in sight: cut the tail
            *line = m_pending.left(end);
            m_pending.remove(0, end);
        } else {
            *line = m_pending.left(end);
            // Removes exactly one line-end byte, which leaves the LF of a CR LF pair at the front
            // for the next pass.
            m_pending.remove(0, end + 1);
        }
        if (!line->isEmpty()) {
            remember(*line);
            return true;
        }
        // The LF of a CR LF pair, or a blank line: nothing to examine.
    }
}

bool FlashOutputStream::takeTail(QByteArray* line) {
    if (nextLine(line)) {
        return true;
    }
    if (m_pending.isEmpty()) {
        return false;
    }
    *line = m_pending;
    m_pending.clear();
    remember(*line);
    return true;
}

void FlashOutputStream::clear() {
    m_pending.clear();
    m_recent.clear();
}

void FlashOutputStream::remember(const QByteArray& line) {
    m_recent.append(line);
    m_recent.append('\n');
    if (m_recent.size() > recentBytes) {
        // Drops the oldest bytes, so the kept text may begin in the middle of a line.
        m_recent.remove(0, m_recent.size() - recentBytes);
    }
}

}  // namespace FirmwareTool
