#!/usr/bin/python3
"""What a screen reader reads of a lesson, through AT-SPI as Orca reads it.

screenreader.py TRAINER KEY_FILE

Run by screenreader.sh on its own display and session bus with the accessibility bus started.
The trainer is started with Qt's AT-SPI bridge on and driven by XTEST keys (xdotool); the
accessible tree is read at each step: the sign-in box's name, the picture's description (both
outputs of Hard variant 2) and its focus, every cell's name before the answers and, after the
check, which cells are said to be wrong.
"""

import subprocess
import sys
import time

import pyatspi

TRAINER, KEY_FILE = sys.argv[1], sys.argv[2]
DESCRIPTION = "K равно НЕ ((X И Y) ИЛИ Z); V равно НЕ ((X И Y) И K)"
# Hard variant 2 answered "1" everywhere: V is always 1, K is 1 only in rows 000, 010 and 100.
WRONG = {
    "Столбец K, X = 0, Y = 0, Z = 1: 1, неверно",
    "Столбец K, X = 0, Y = 1, Z = 1: 1, неверно",
    "Столбец K, X = 1, Y = 0, Z = 1: 1, неверно",
    "Столбец K, X = 1, Y = 1, Z = 0: 1, неверно",
    "Столбец K, X = 1, Y = 1, Z = 1: 1, неверно",
}


def fail(message):
    print("screenreader: " + message, file=sys.stderr)
    sys.exit(1)


def nodes(node):
    """The node and everything below it that the tree shows."""
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from nodes(child)


def await_value(what, find, seconds=60):
    """Polls the accessible tree until find() gives something, which it returns."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:  # the tree changes while it is read: read it again
            found = None
        if found:
            return found
        time.sleep(0.05)
    fail(what + " did not come within %d s" % seconds)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == "brelion":
            return app
    return None


def showing_frame(app, title):
    for node in nodes(app):
        if node.getRole() == pyatspi.ROLE_FRAME or node.getRole() == pyatspi.ROLE_FILLER:
            if node.name == title and node.getState().contains(pyatspi.STATE_SHOWING):
                return node
    return None


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "20", *names], check=True)


trainer = subprocess.Popen([TRAINER, KEY_FILE])
try:
    app = await_value("the trainer on the accessibility bus", application)

    signin = await_value("the sign-in window", lambda: showing_frame(app, "Brelion 2.0"))
    box = [n for n in nodes(signin) if n.getRole() == pyatspi.ROLE_TEXT]
    if len(box) != 1 or box[0].name != "Введите свою фамилию:":
        fail("the surname box is read as %r" % [n.name for n in box])
    keys(*"Ivanov", "Return")

    await_value("the level and variant window", lambda: showing_frame(app, "Brelion v2.0"))
    # Shift+Tab to the levels, Down twice to "Сложный", Space selects it, the variant 2, "Начать".
    keys("shift+Tab", "Down", "Down", "space", "Tab", "2", "Tab", "Return")

    exercise = await_value(
        "the exercise window", lambda: showing_frame(app, "Уровень: сложный, вариант 2"))
    picture = [n for n in nodes(exercise) if n.name == "Схема"]
    if len(picture) != 1 or picture[0].description != DESCRIPTION:
        fail("the picture is told as %r" % [n.description for n in picture])

    def focused(name):
        return [n for n in nodes(exercise)
                if n.name.startswith(name) and n.getState().contains(pyatspi.STATE_FOCUSED)]

    # Shift+Tab from the first cell reaches the picture, which is read with its description.
    keys("shift+Tab")
    await_value("the focus on the picture", lambda: focused("Схема"))
    keys("Tab")
    await_value("the focus back on the first cell",
                lambda: focused("Ответ 1: столбец V, X = 0, Y = 0, Z = 0"))

    def cells():
        return [n.name for n in nodes(exercise) if n.name.startswith("Столбец ")]

    before = cells()
    if len(before) != 16 or not all(name.endswith(": нет ответа") for name in before):
        fail("the cells before the answers are read as %r" % before)

    # Space answers "1" and the focus goes on to the next cell; after the last, "&Проверка".
    keys(*["space"] * 16, "Return")
    await_value("the grade box", lambda: showing_frame(app, "Удовлетворительно")
                or [n for n in nodes(app) if n.name == "Удовлетворительно"])
    keys("Return")

    wrong = await_value(
        "the marks", lambda: {n for n in cells() if n.endswith(", неверно")} or None)
    if wrong != WRONG:
        fail("the wrong cells are read as %r, not %r" % (sorted(wrong), sorted(WRONG)))
    right = [n for n in cells() if not n.endswith(", неверно")]
    if len(right) != 11 or not all(n.endswith(": 1") for n in right):
        fail("the right cells are read as %r" % right)
    print("screenreader: the surname box, the picture in words and the wrong cells are read out")
finally:
    trainer.terminate()
    trainer.wait()
