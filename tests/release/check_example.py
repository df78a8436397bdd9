#!/usr/bin/env python3
"""Plays the Flarn example's story (tools/flarn_example.py) and checks what
each scene left behind, failing on the first difference:

- a second setup leaves (exit code 4) while a setup window is open or
  another setup holds the mutex, and installs nothing;
- the install and the install over the running Flarn end with exit code 0
  and leave the files, the uninstall key, the desktop shortcut, the start-up
  entry and the enciphered channel; the launcher receives progress from 0
  to 100 in order; the pages (with --pages) are the licence and two more;
  the running Flarn is asked to close and ends;
- an older setup is refused (exit code 3) and keeps Flarn;
- the uninstaller removes the folder, the keys and the shortcut.

Takes flarn_example.py's arguments.
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The modules imported here stay uncompiled: nothing is written into the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools"))
import flarn_example  # noqa: E402
from flarn_example import FLARN_KEY, RUN_KEY, UNINST_KEY, winpath  # noqa: E402


class Mismatch(flarn_example.StoryError):
    pass


def expect(ok, what):
    if not ok:
        raise Mismatch(what)


# The step each kind of other setup makes the second setup log.
BUSY_STEP = {
    "window": "another setup window is open: raised it instead",
    "mutex": "another setup is still running: giving up",
}


def check_busy(story, scene):
    expect(scene.rc == 4 and BUSY_STEP[scene.other] in scene.steps,
           "%s: exit code %s" % (scene.title, scene.rc))
    expect(not os.path.exists(story.instdir), "%s: installed anyway" % scene.title)


def check_installed(story, scene):
    title = scene.title
    expect(scene.rc == 0, "%s: exit code %s" % (title, scene.rc))
    expect(any(s.endswith(" installed") for s in scene.steps), "%s: no 'installed' step" % title)
    for name in ("Flarn.exe", "uninstall.exe", "browserconfig"):
        expect(os.path.exists(os.path.join(story.instdir, name)), "%s: no %s" % (title, name))
    install_dir = story.reg_value(UNINST_KEY, "InstallDir")
    expect(install_dir == winpath(story.instdir), "%s: InstallDir is %r" % (title, install_dir))
    expect(os.path.exists(os.path.join(story.desktop, "Flarn.lnk")),
           "%s: no desktop shortcut" % title)
    run = story.reg_value(RUN_KEY, "Flarn") or ""
    expect(run.startswith('"%s\\Flarn.exe"' % winpath(story.instdir)),
           "%s: start-up entry %r" % (title, run))
    expect(story.reg_value(FLARN_KEY, "Tn"), "%s: no enciphered channel" % title)


def check_install(story, scene):
    check_installed(story, scene)
    got = scene.progress
    expect(got[:1] == [0] and got[-1:] == [100] and got == sorted(got),
           "progress received: %s" % got)
    if story.a.pages:
        pages = [s for s in scene.steps if s.startswith("page: ")]
        with open(os.path.join(story.a.example, "licence.txt"), encoding="utf-8") as f:
            title = f.readline().strip()
        expect(len(pages) == 3 and pages[0] == 'page: licence, beginning "%s"' % title,
               "pages shown: %s" % pages)


def check_reinstall(story, scene):
    check_installed(story, scene)
    told = scene.flarn_record
    expect("Flarn closed" in scene.steps, "the running Flarn was not closed")
    expect("message main 1124 0 0" in told and "exiting" in told,
           "Flarn got no close request: %s" % told)


def check_downgrade(story, scene):
    expect(scene.rc == 3, "downgrade: exit code %s" % scene.rc)
    expect(any("not downgrading" in s for s in scene.steps), "downgrade: no refusal step")
    expect(os.path.exists(os.path.join(story.instdir, "Flarn.exe")), "downgrade removed Flarn")


def check_uninstall(story, scene):
    expect(scene.rc == 0 and scene.folder_gone,
           "uninstall: exit code %s, folder gone %s" % (scene.rc, scene.folder_gone))
    for key, name in ((UNINST_KEY, "InstallDir"), (FLARN_KEY, "Tn"), (RUN_KEY, "Flarn")):
        expect(story.reg_value(key, name) is None, "uninstall left %s\\%s" % (key, name))
    expect(not os.path.exists(os.path.join(story.desktop, "Flarn.lnk")),
           "uninstall left the desktop shortcut")


CHECKS = {
    "busy": check_busy,
    "install": check_install,
    "reinstall": check_reinstall,
    "downgrade": check_downgrade,
    "uninstall": check_uninstall,
}


def main():
    story = flarn_example.Story(flarn_example.arguments())
    seen = []

    def after_scene(story, scene):
        seen.append(scene.name)
        CHECKS[scene.name](story, scene)

    rc = flarn_example.tell(story, after_scene)
    if rc != 0:
        return rc
    # A story that stopped short would check less than it should.
    missing = [name for name in CHECKS if name not in seen]
    if missing:
        print("FAILED: the story had no scene %s" % ", ".join(missing))
        return 1
    print("All checks passed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
