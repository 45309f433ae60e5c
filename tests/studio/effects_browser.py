"""effects_browser.py -- the studio page's effects part in headless Chromium, through its controls.

Page(path) opens the page from disk in Debian's Chromium (through chromium-driver and
python3-selenium) and waits for the effects part to draw; try_case() sets the controls of
one case and returns what the page then shows: the canvas's pixels, the status, the script
lines and the arguments in force. The tests and the redraw benchmark share it.
"""
import base64
import pathlib
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"

# The canvas's RGBA bytes as one base64 text (a JSON list of numbers would be ten times larger).
READ_CANVAS = """
const c = document.getElementById('fx-canvas');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let s = '';
for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
return [c.width, c.height, btoa(s)];
"""



# The bytes a download link of the page offers, and the name it offers them under.
READ_DOWNLOAD = """
const [id, done] = [arguments[0], arguments[arguments.length - 1]];
const a = document.getElementById(id);
fetch(a.href).then((r) => r.arrayBuffer()).then((b) => {
  const d = new Uint8Array(b);
  let s = '';
  for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
  done([a.download, btoa(s)]);
});
"""


# A drop of one file onto the effects part, with the events a drag from a folder brings.
DROP_FILE = """
const [name, data] = arguments;
const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
const transfer = new DataTransfer();
transfer.items.add(new File([bytes], name));
const section = document.getElementById('effects');
section.dispatchEvent(new DragEvent('dragover', {dataTransfer: transfer, bubbles: true, cancelable: true}));
section.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
"""


def available():
    """Why the browser tests cannot run here, or None when they can."""
    for f in (CHROMIUM, DRIVER):
        if not pathlib.Path(f).exists():
            return "%s is not installed" % f
    return None


class Page:
    def __init__(self, path, timeout=30):
        self.path = pathlib.Path(path).resolve()
        self.timeout = timeout
        self.driver = None

    def __enter__(self):
        o = Options()
        o.binary_location = CHROMIUM
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--window-size=1400,1400", "--no-first-run"):
            o.add_argument(arg)
        self.driver = webdriver.Chrome(service=Service(DRIVER), options=o)
        self.driver.get(self.path.as_uri())
        self.wait_for(lambda f: f["drawn"] >= 1 and not f["pending"], "the effects part to draw", start=True)
        return self

    def __exit__(self, *exc):
        self.driver.quit()

    def errors(self):
        """The errors the page has logged since the last call (an exception in a handler)."""
        return [e["message"] for e in self.driver.get_log("browser") if e.get("level") == "SEVERE"]

    def script(self, text, *args):
        return self.driver.execute_script(text, *args)

    def facts(self):
        return self.script("const s = document.getElementById('effects');"
                           "return s && s.qvEffects ? s.qvEffects.facts() : null")

    def palette(self):
        return bytes(self.script("return document.getElementById('effects').qvEffects.palette()"))

    def download(self, link_id):
        """The name and bytes the download link of that id offers."""
        name, data = self.driver.execute_async_script(READ_DOWNLOAD, link_id)
        return name, base64.b64decode(data)

    def wait_for(self, ready, what, start=False):
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            f = self.facts()
            if f is not None and ready(f):
                return f
            time.sleep(0.02)
        logs = self.driver.get_log("browser") if start else []
        raise RuntimeError("the page did not show %s within %d s %s" % (what, self.timeout, logs))

    def drop_picture(self, file, redraws=True):
        """Hands a picture to the page's file field, as a user choosing it does, and waits
        for the redraw it brings (or, for a file to be refused, for the note to change)."""
        before = self.facts()
        field = self.driver.find_element(By.ID, "fx-file")
        field.send_keys(str(pathlib.Path(file).resolve()))
        if redraws:
            f = self.wait_for(lambda f: f["drawn"] > before["drawn"] and not f["pending"], "the dropped picture")
        else:
            f = self.wait_for(lambda f: f["note"] != before["note"], "a note on " + pathlib.Path(file).name)
        self.script("arguments[0].value = ''", field)  # the same file may be chosen again
        return f

    def drop_file(self, file):
        """Drops a file onto the effects part, as one dragged from a folder."""
        file = pathlib.Path(file)
        before = self.facts()
        self.script(DROP_FILE, file.name, base64.b64encode(file.read_bytes()).decode("ascii"))
        return self.wait_for(lambda f: f["drawn"] > before["drawn"] and not f["pending"], "the drop of " + file.name)

    def type_into(self, element_id, value):
        field = self.driver.find_element(By.ID, element_id)
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(str(value))

    def try_case(self, transfer, fields, folder=None):
        """Sets one case's controls as a user does (the transfer picked from its list, the
        numbers typed into their fields, "_slide": (name, n) a slider moved n steps with the
        arrow keys) and returns what the page shows once it has redrawn."""
        if "_picture" in fields:
            self.drop_picture(pathlib.Path(folder) / fields["_picture"])
        if "_drop" in fields:
            self.drop_file(pathlib.Path(folder) / fields["_drop"])
        args = {k: v for k, v in fields.items() if not k.startswith("_")}
        before = self.facts()["drawn"]
        if "_target" in fields:
            self.type_into("fx-target-w", fields["_target"][0])
            self.type_into("fx-target-h", fields["_target"][1])
        if "_background" in fields:
            self.type_into("fx-background", fields["_background"])
        Select(self.driver.find_element(By.ID, "fx-transfer")).select_by_value(transfer)
        for name, value in args.items():
            self.type_into("fx-arg-" + name, value)
        if "_slide" in fields:
            name, steps = fields["_slide"]
            start = self.facts()["values"][name]
            self.driver.find_element(By.ID, "fx-slide-" + name).send_keys(*([Keys.ARROW_RIGHT] * steps))
            args[name] = start + steps
        f = self.wait_for(lambda f: f["drawn"] > before and not f["pending"] and
                          all(f["values"].get(k) == v for k, v in args.items()), "the redraw of " + transfer)
        if "_target" in fields and tuple(f["target"]) != tuple(fields["_target"]):
            raise RuntimeError("%s: the page took the target size %r" % (transfer, f["target"]))
        w, h, data = self.script(READ_CANVAS)
        return {"values": f["values"], "target": (w, h), "background": f["background"], "picture": f["picture"],
                "palette": self.palette(),
                "status": f["status"], "status_text": f["statusText"], "script": f["script"],
                "rgba": base64.b64decode(data)}
