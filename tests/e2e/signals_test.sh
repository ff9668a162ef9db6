#!/usr/bin/env bash
# SIGQUIT (Ctrl+\) ends the program like SIGTERM, through the clean-up: at the key prompt
# in a real terminal, whose modes come back, and in the window, where the card's mixer
# is put back.
. "$(dirname "$0")/lib.sh"
start_display

# At "Press any key" in a terminal: Ctrl+\ typed there.
python3 - "$KESTRA_BIN" "$RUN" <<'PY' || fail "Ctrl+\\ at the prompt"
import os, pty, select, subprocess, sys, termios, time
binary, run = sys.argv[1], sys.argv[2]
env = dict(os.environ, BLASTER="A220 I7 D1 T4", KESTRA_CAPTURE="silence", KESTRA_MIXER="none",
           ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:%s/alsa.conf" % run)
master, slave = pty.openpty()
before = termios.tcgetattr(slave)
child = subprocess.Popen([binary], cwd=run, env=env, stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
                         preexec_fn=lambda: __import__("fcntl").ioctl(0, termios.TIOCSCTTY, 0))
out, deadline = b"", time.time() + 20
while b"Press any key" not in out and time.time() < deadline:
    if select.select([master], [], [], 0.2)[0]:
        out += os.read(master, 4096)
time.sleep(0.3)  # the key wait has put the terminal into raw mode by now
if termios.tcgetattr(slave)[3] & termios.ICANON:
    sys.exit("the terminal was not in raw mode at the prompt")
os.write(master, b"\x1c")
status = child.wait(timeout=20)
while select.select([master], [], [], 0.2)[0]:
    try:
        out += os.read(master, 4096)
    except OSError:
        break
after = termios.tcgetattr(slave)
if status != 1:
    sys.exit("status %d" % status)
if b"KESTRA stopped by signal QUIT." not in out:
    sys.exit("no message: %r" % out[-300:])
if after[3] & (termios.ICANON | termios.ECHO) != before[3] & (termios.ICANON | termios.ECHO):
    sys.exit("the terminal was left in raw mode")
PY

# SIGTSTP at "Press any key" (as Ctrl+Z sends it): the terminal goes back to its normal
# mode while the program is stopped, and to the prompt's raw mode once it is continued.
# The program runs in a process group of its own, so that the stop is not discarded.
python3 - "$KESTRA_BIN" "$RUN" <<'PY' || fail "SIGTSTP at the prompt"
import os, pty, select, signal, subprocess, sys, termios, time
binary, run = sys.argv[1], sys.argv[2]
env = dict(os.environ, BLASTER="A220 I7 D1 T4", KESTRA_CAPTURE="silence", KESTRA_MIXER="none",
           ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:%s/alsa.conf" % run)
master, slave = pty.openpty()
child = subprocess.Popen([binary], cwd=run, env=env, stdin=slave, stdout=slave, stderr=slave, process_group=0)
def state():
    return open("/proc/%d/stat" % child.pid).read().split(")")[1].split()[0]
def canonical():
    return bool(termios.tcgetattr(slave)[3] & termios.ICANON)
def until(what, test):
    deadline = time.time() + 10
    while not test():
        if time.time() > deadline:
            child.kill()
            sys.exit(what)
        time.sleep(0.05)
out, deadline = b"", time.time() + 20
while b"Press any key" not in out and time.time() < deadline:
    if select.select([master], [], [], 0.2)[0]:
        out += os.read(master, 4096)
until("the terminal never went raw at the prompt", lambda: not canonical())
child.send_signal(signal.SIGTSTP)
until("SIGTSTP did not stop the program", lambda: state() == "T")
if not canonical():
    child.kill()
    sys.exit("stopped with the terminal in raw mode")
child.send_signal(signal.SIGCONT)
until("SIGCONT did not put the prompt's raw mode back", lambda: state() != "T" and not canonical())
child.send_signal(signal.SIGTERM)
if child.wait(timeout=20) != 1:
    sys.exit("status %d after SIGTERM" % child.returncode)
PY

# In the window: the clean-up runs, the mixer goes back to what it held at start-up.
start_kestra
wait_window
kill -QUIT "$KESTRA_PID"
wait_exit
[ "$STATUS" = 1 ] || fail "SIGQUIT in the window: status $STATUS"
expect_out "KESTRA stopped by signal QUIT."
# The last mixer writes: a reset, then the saved master volume (the card's power-on 0x99).
tail -n 40 "$RUN/ports.log" | grep -A1 "^out 224 22$" | tail -n 1 | grep -q "^out 225 99$" ||
    fail "the mixer was not put back: $(tail -n 20 "$RUN/ports.log")"

# A second signal while the first is pending ends the program at once, status 1.
start_kestra
wait_window
two_signals
echo "signals: all cases passed"
