#!/usr/bin/env bash
# A simulated Vantorel charger on a pseudo-terminal, for running the suite without a charger.
#
#   scripts/simulated-charger.sh start [options]         start it; prints the line to export
#   scripts/simulated-charger.sh stop  [--dir DIR]       stop it (its flash is kept)
#   scripts/simulated-charger.sh run   [options] -- COMMAND [ARGS...]
#                                                        start it, run COMMAND, stop it
# Options:
#   --dir DIR        state folder (default: build/simulated-charger in the repository)
#   --name NAME      port name (default: COM7)
#   --uploader PATH  the simulated uploader program (default: the first bootlink_sim found
#                    under build/release, build/debug or build/*)
#   --seed FILE      Intel HEX image written into a new charger's flash (default: the file
#                    named by VANTOREL_SIM_SEED, else a 48 V profile-area image with four profiles,
#                    tests/image/fixtures/demo_fsv2.hex when present; "none": stay erased)
#   --fresh          throw the old flash and identity away and start with a new charger
#   --variant V      the charger's variant: fsv1 (48 V, first generation), fsv2 (48 V), 24v, 72v;
#                    without --version and --hardware it takes that variant's usual ones
#   --version N      its version value (0..255)
#   --hardware N     its hardware version (0..255, or none)
#   --barcode TEXT   its barcode (at most five characters, or none)
#
# What it does: lists the port in DIR/ports.txt (the suite and the uploader find it through
# VANTOREL_PORTS_FILE), prepares the charger's flash DIR/NAME.flash with the uploader's own
# write command (the charger takes its identity, DIR/NAME.flash.identity, from that image
# unless the options above set it), and creates a pseudo-terminal (socat) linked as DIR/NAME
# whose other end is the simulated charger: it appends the bytes sent to the port to
# DIR/NAME.rx, and a reset frame rebuilds a profile area without a page count as the factory
# area of the charger's variant, with its own identity.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
cmd=${1:-}
[ $# -gt 0 ] && shift

dir="$top/build/simulated-charger"
name=COM7
uploader=
seed=${VANTOREL_SIM_SEED:-}
if [ -z "$seed" ] && [ -f "$top/tests/image/fixtures/demo_fsv2.hex" ]; then
  seed="$top/tests/image/fixtures/demo_fsv2.hex"
fi
fresh=0
identity=()
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) dir=$2; shift 2 ;;
    --name) name=$2; shift 2 ;;
    --uploader) uploader=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --fresh) fresh=1; shift ;;
    --variant|--version|--hardware|--barcode)
      [ $# -ge 2 ] || { echo "simulated-charger: $1 needs a value" >&2; exit 2; }
      identity+=("$1" "$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "simulated-charger: unknown option $1" >&2; exit 2 ;;
  esac
done

case "$name" in
  ''|*/*|*[[:space:]]*) echo "simulated-charger: bad port name '$name'" >&2; exit 2 ;;
esac

log() { echo "simulated-charger: $*" >&2; }

find_uploader() {
  if [ -n "$uploader" ]; then
    if [ -x "$uploader" ]; then
      echo "$(cd "$(dirname "$uploader")" && pwd)/$(basename "$uploader")"
    fi
    return
  fi
  local c
  for c in "$top"/build/release/simulator/bootlink_sim "$top"/build/debug/simulator/bootlink_sim \
           "$top"/build/*/simulator/bootlink_sim; do
    if [ -x "$c" ]; then
      echo "$c"
      return
    fi
  done
}

# Ends the pseudo-terminal and the charger's end of it: socat first, whose end of the pipe
# closing ends the charger's end; one that has not ended by then (a reset waiting for a run
# that holds the port) is ended by its process id. Returns once socat, the charger's end and
# socat's child that runs it have ended: both socats remove the port's link when they end, so a
# start right after a stop could otherwise lose its new link.
stop_charger() {
  local socat_pid= end_pid= end_parent=
  # (read before socat goes: the charger's end removes its file as it ends)
  if [ -f "$dir/portend.pid" ]; then
    { read -r end_pid; read -r end_parent; } <"$dir/portend.pid" || true
  fi
  if [ -f "$dir/socat.pid" ]; then
    socat_pid=$(cat "$dir/socat.pid")
    if [ -n "$socat_pid" ] && kill -0 "$socat_pid" 2>/dev/null; then
      kill "$socat_pid" 2>/dev/null || true
    fi
  fi
  wait_ended 40 "$socat_pid" "$end_pid" "$end_parent" || true
  if is_port_end "$end_pid"; then
    kill "$end_pid" 2>/dev/null || true
    wait_ended 40 "$end_pid" "$end_parent" || true
  fi
  rm -f "$dir/socat.pid" "$dir/portend.pid"
}

# Whether the process still runs (a zombie has ended).
is_running() {
  [ -n "$1" ] && [ -r "/proc/$1/status" ] || return 1
  local state
  state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null)
  [ -n "$state" ] && [ "$state" != Z ]
}

# Whether the process is still this charger's end of the port (and not a process that got
# its id since).
is_port_end() {
  is_running "$1" && tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -q -- '--port-end'
}

# wait_ended TENTHS PID...: waits up to TENTHS tenths of a second until none of them runs.
wait_ended() {
  local tenths=$1 i p alive
  shift
  for i in $(seq 1 "$tenths"); do
    alive=0
    for p in "$@"; do
      if is_running "$p"; then alive=1; fi
    done
    [ "$alive" = 0 ] && return 0
    sleep 0.1
  done
  return 1
}

start_charger() {
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  stop_charger

  printf '# name\tdevice path\tflash file\tfriendly name\thardware id\n' >"$dir/ports.txt"
  printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$dir/$name" "$name.flash" \
    "Simulated Vantorel charger ($name)" 'USB\VID_0403&PID_6001' >>"$dir/ports.txt"
  export VANTOREL_PORTS_FILE="$dir/ports.txt"

  local sim
  sim=$(find_uploader)
  # The flash: kept from an earlier start unless --fresh; a new one is erased, then seeded.
  if [ "$fresh" = 1 ]; then
    rm -f "$dir/$name.flash" "$dir/$name.flash.faults" "$dir/$name.flash.identity"
  fi
  if [ ! -f "$dir/$name.flash" ]; then
    if [ -z "$sim" ] || [ ! -x "$sim" ]; then
      log "no simulated uploader found (build the target bootlink_sim or give --uploader);"
      log "the uploader will create an erased flash on its first run"
    else
      local work
      work=$(mktemp -d)
      cp "$top/resources/device/device.txt" "$work/device.txt"
      if [ -n "$seed" ] && [ "$seed" != none ]; then
        cp "$seed" "$work/seed.hex" || log "cannot read the seed $seed"
        if (cd "$work" && VANTOREL_SIM_CALL_LOG=/dev/null "$sim" -s "\\\\.\\$name" -h -V -w seed.hex \
              >"$dir/seed.log" 2>&1); then
          log "flash seeded from $seed"
        else
          log "seeding from $seed failed (see $dir/seed.log); the profile area stays erased"
          rm -f "$dir/$name.flash"
        fi
      fi
      if [ ! -f "$dir/$name.flash" ]; then
        (cd "$work" && VANTOREL_SIM_CALL_LOG=/dev/null "$sim" -s "\\\\.\\$name" -h -V -l 0x9C00 0xA000 probe.hex \
           >/dev/null 2>&1) || log "the uploader could not create the flash"
      fi
      rm -rf "$work"
    fi
  fi
  if [ ${#identity[@]} -gt 0 ]; then
    if [ -z "$sim" ] || [ ! -x "$sim" ]; then
      log "no simulated uploader found: the identity options are not applied"
    elif ! "$sim" --charger "$name" "${identity[@]}" >"$dir/identity.log" 2>&1; then
      cat "$dir/identity.log" >&2
      log "the identity options were refused"
      exit 2
    fi
  fi

  # The port: a pseudo-terminal whose other end is the charger (bootlink_sim --port-end; the
  # paths reach it through the environment, so that blanks in them do no harm).
  rm -f "$dir/$name" "$dir/portend.pid"
  if command -v socat >/dev/null 2>&1; then
    if [ -n "$sim" ] && [ -x "$sim" ]; then
      VANTOREL_SIM_PROGRAM="$sim" VANTOREL_SIM_PORT_NAME="$name" VANTOREL_SIM_RX="$dir/$name.rx" \
      VANTOREL_SIM_PIDFILE="$dir/portend.pid" \
        socat -u "PTY,link=$dir/$name,raw,echo=0" \
          'SYSTEM:set -f; IFS=; exec $VANTOREL_SIM_PROGRAM --charger $VANTOREL_SIM_PORT_NAME --port-end' \
          </dev/null >"$dir/socat.log" 2>&1 &
    else
      log "no simulated uploader found: the port only collects what it receives (no reset)"
      socat -u "PTY,link=$dir/$name,raw,echo=0" "OPEN:$dir/$name.rx,creat,append" \
        </dev/null >"$dir/socat.log" 2>&1 &
    fi
    echo $! >"$dir/socat.pid"
    local i
    for i in $(seq 1 50); do
      [ -e "$dir/$name" ] && break
      sleep 0.1
    done
    [ -e "$dir/$name" ] || log "the pseudo-terminal did not appear; see $dir/socat.log"
    if [ -n "$sim" ] && [ -x "$sim" ]; then
      # Until the charger's end has named itself a stop could not wait for it.
      for i in $(seq 1 50); do
        [ -s "$dir/portend.pid" ] && break
        sleep 0.1
      done
      [ -s "$dir/portend.pid" ] || log "the charger's end of the port did not start; see $dir/socat.log"
    fi
  else
    log "socat is not installed: the port is listed, but Disconnect and Restart cannot open it"
  fi
  log "charger on port $name ($dir/$name), flash $dir/$name.flash"
}

case "$cmd" in
  start)
    start_charger
    echo "export VANTOREL_PORTS_FILE=$(printf '%q' "$dir/ports.txt")"
    ;;
  stop)
    stop_charger
    ;;
  run)
    [ $# -gt 0 ] || { echo "simulated-charger: run needs a command after --" >&2; exit 2; }
    start_charger
    trap stop_charger EXIT
    "$@"
    ;;
  *)
    sed -n '2,29p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
