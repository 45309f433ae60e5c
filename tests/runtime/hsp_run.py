#!/usr/bin/env python3
"""hsp_run.py -- compiles an interpreter script with the interpreter kit and runs it in the
kit's real runtime under Wine, with the plug-in just built beside it.

    hsp_run.py --kit KIT --bits 32|64 --dll quorvel.dll --declarations quorvel.as
               --work FOLDER [--display-file FILE] [--timeout S] [--allow-warnings]
               SCRIPT.hsp [FILE ...]

The work folder is made afresh and receives the script, every FILE, the DLL (as
quorvel.dll) and the declarations file. The compiler must say "No error detected" and,
unless --allow-warnings, nothing but its usual banner lines. The script reports through
a log file of its own name (NAME.log): a line "ERROR <number> line <line>" from its error
trap fails the run, and its last line must be "END". The log is printed.

Exit status: 0 when the script compiled cleanly and ran to its end, 1 otherwise, 2 for a
wrong command line.

As a module, compile_script() and run_script() serve the tests' generators.
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys

# The lines hspcmp prints on every clean compile; anything else is a warning.
BANNER_PREFIXES = (
    "#HSP script preprocessor",
    "#HSP code generator",
    "#Use file",
    "#Code size",
    "#Vars",
    "#No error detected",
)


class RunFailure(Exception):
    """A script that did not compile cleanly or did not run to its end."""


def runtime_path(kit, bits):
    kit = pathlib.Path(kit)
    return kit / ("win32/hsp3.exe" if bits == 32 else "win64/hsp3_64.exe")


def prepare(work, script, files=(), dll=None, declarations=None):
    """Makes the work folder afresh with the script and everything it needs beside it."""
    work = pathlib.Path(work)
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    shutil.copyfile(script, work / pathlib.Path(script).name)
    for f in files:
        f = pathlib.Path(f)
        if f.is_dir():
            shutil.copytree(f, work / f.name)
        else:
            shutil.copyfile(f, work / f.name)
    if dll:
        shutil.copyfile(dll, work / "quorvel.dll")
    if declarations:
        shutil.copyfile(declarations, work / "quorvel.as")
    return work


def compile_script(kit, work, name, allow_warnings=False):
    """Compiles work/NAME.hsp into NAME.ax; returns the compiler's lines.

    Raises RunFailure on an error, or on a warning unless they are allowed."""
    kit = pathlib.Path(kit)
    result = subprocess.run(
        [str(kit / "tools/hspcmp"), "-d", "--compath=" + str(kit / "common") + "/",
         "-o" + name + ".ax", name + ".hsp"],
        cwd=work, capture_output=True, text=True, errors="replace", timeout=60)
    lines = [l.rstrip() for l in (result.stdout + result.stderr).splitlines() if l.strip()]
    if not any(l.startswith("#No error detected") for l in lines):
        raise RunFailure("%s.hsp does not compile:\n  %s" % (name, "\n  ".join(lines)))
    warnings = [l for l in lines if not l.startswith(BANNER_PREFIXES)]
    if warnings and not allow_warnings:
        raise RunFailure("%s.hsp compiles with warnings:\n  %s" % (name, "\n  ".join(warnings)))
    return lines


def display_env(display_file=None):
    """The environment for Wine: the caller's display, or the one the fixture started, and
    the null sound device unless the caller names an ALSA configuration."""
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    env.setdefault("WINEDLLOVERRIDES", "mscoree,mshtml=")
    # Wine's DirectSound plays into ALSA's null device: sound opens without a sound card.
    null_audio = pathlib.Path(__file__).resolve().parent.parent.parent / "tools/qvhost/null-audio.conf"
    if null_audio.exists():
        env.setdefault("ALSA_CONFIG_PATH", str(null_audio))
    if not env.get("DISPLAY") and display_file and os.path.exists(display_file):
        env["DISPLAY"] = pathlib.Path(display_file).read_text().strip()
    if not env.get("DISPLAY"):
        raise RunFailure("no X display: set DISPLAY, or run the test through CTest, whose "
                         "fixture starts an Xvfb server")
    return env


def run_program(cmd, ran=None, **kw):
    """Runs a Windows program under Wine (subprocess.run with its output captured).

    A start of Wine now and then ends with a failing status before the program ran, saying
    nothing at all. The programs run here (qvhost, qvtool, the runtime, which writes its
    log) never fail in silence, so such a run is made once more, and stderr says so; a
    program that truly fails in silence fails again. `ran`, where given, tells whether the
    program left a trace of having run (the runtime's log), which a silent run is not
    made again for."""
    kw.setdefault("capture_output", True)
    result = subprocess.run(cmd, **kw)
    if result.returncode != 0 and not result.stdout and not result.stderr and not (ran and ran()):
        print("hsp_run: %s ended with status %d and no output under Wine: run again"
              % (os.path.basename(str(cmd[1] if len(cmd) > 1 else cmd[0])), result.returncode),
              file=sys.stderr)
        result = subprocess.run(cmd, **kw)
    return result


def run_script(kit, bits, work, name, timeout=60, display_file=None, log=None):
    """Runs work/NAME.ax in the runtime of that bitness; returns the lines of its log.

    Raises RunFailure when the run outlives the timeout, writes no log, or its log holds
    an ERROR line or does not end with END."""
    env = display_env(display_file)
    runtime = runtime_path(kit, bits)
    log = pathlib.Path(work) / (log or name + ".log")
    try:
        # The runtime prints nothing, so its log tells a run that reached the script.
        result = run_program(["wine", str(runtime), name + ".ax"], ran=log.exists, cwd=work, env=env,
                             text=True, errors="replace", timeout=timeout)
    except subprocess.TimeoutExpired:
        raise RunFailure("%s.ax outlived %d s in %s (a message box of an untrapped error "
                         "waits for ever)" % (name, timeout, runtime.name))
    if not log.exists():
        raise RunFailure("%s.ax wrote no %s (Wine's exit status %d):\n%s"
                         % (name, log.name, result.returncode, result.stdout + result.stderr))
    lines = log.read_text(errors="replace").replace("\r\n", "\n").splitlines()
    errors = [l for l in lines if l.startswith("ERROR")]
    if errors:
        raise RunFailure("%s.ax stopped with a script error: %s" % (name, errors[0]))
    if not lines or lines[-1] != "END":
        raise RunFailure("%s.ax did not reach its end; its log:\n  %s" % (name, "\n  ".join(lines)))
    return lines


def add_runtime_arguments(parser):
    """The options of every run in the runtime: the kit, the runtime's bitness, the DLL and
    the declarations put beside the script, and the file that names the display."""
    parser.add_argument("--kit", required=True)
    parser.add_argument("--bits", type=int, choices=(32, 64), required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--declarations", required=True)
    parser.add_argument("--display-file")


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_runtime_arguments(p)
    p.add_argument("--work", required=True)
    p.add_argument("--timeout", type=int, default=60)
    p.add_argument("--allow-warnings", action="store_true")
    p.add_argument("script")
    p.add_argument("files", nargs="*")
    a = p.parse_args(argv)

    name = pathlib.Path(a.script).stem
    try:
        work = prepare(a.work, a.script, a.files, a.dll, a.declarations)
        compile_script(a.kit, work, name, a.allow_warnings)
        lines = run_script(a.kit, a.bits, work, name, a.timeout, a.display_file)
    except RunFailure as e:
        print("hsp_run: " + str(e), file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
