"""page.py -- drives the studio page in headless Chromium through its own controls, and
runs the commands the page ran through the native qvtool in a folder of the same files,
so that a test can compare both runs line for line and byte for byte."""
import base64
import json
import os
import pathlib
import shutil
import subprocess
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM = os.environ.get("QV_CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("QV_CHROMEDRIVER", "/usr/bin/chromedriver")
# The folders the page's commands write into; the native run makes the same ones.
OUTPUT_FOLDERS = ("picture", "members", "frames", "out")


def browser():
    o = Options()
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
              "--no-first-run", "--no-default-browser-check"):
        o.add_argument(a)
    o.binary_location = CHROMIUM
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=o)


class Run:
    """One qvtool command as the page ran it, with what it printed."""

    def __init__(self, args, status, out, err):
        self.args, self.status, self.out, self.err = args, status, out, err

    def text(self):
        return "\n".join(self.out + self.err)


class Result:
    """An article of the page: the commands it ran and the files it offers."""

    def __init__(self, file, kind, runs, downloads, palettes, text):
        self.file, self.kind, self.runs, self.downloads, self.text = file, kind, runs, downloads, text
        self.palettes = palettes  # the palettes shown, as lists of (r, g, b)


class Page:
    def __init__(self, driver, url):
        self.d = driver
        self.d.get(url)
        self.wait_done(0)

    def finished(self):
        return int(self.d.find_element(By.TAG_NAME, "body").get_attribute("data-finished") or 0)

    def wait_done(self, before, timeout=60):
        """Waits until the page has finished a piece of work after the `before`th; an error
        the page logs (a script that does not even load) fails at once."""
        def done(_):
            errors = [e for e in self.d.get_log("browser") if e["level"] == "SEVERE"]
            if errors:
                raise AssertionError(f"the page logged errors: {errors}")
            return self.finished() > before
        WebDriverWait(self.d, timeout).until(done)

    def status(self):
        return self.d.find_element(By.ID, "status").text

    def pick(self, input_id, paths):
        """Gives the files to a file input, as a user picking them does."""
        before = self.finished()
        self.d.find_element(By.ID, input_id).send_keys("\n".join(str(p) for p in paths))
        return before

    def pick_palette(self, path):
        """Picks the palette to show the pictures in, after the files."""
        before = self.pick("inspect-palette", [path])
        self.wait_done(before)
        return self.results("inspect-results")

    def clear(self, input_id):
        self.d.execute_script("document.getElementById(arguments[0]).value = ''", input_id)

    def drop(self, zone_id, paths, unreadable=()):
        """Drops the files onto a drop zone: a drop event whose DataTransfer holds them, and
        a file the browser cannot read for each name in `unreadable`, as a folder is."""
        files = [{"name": pathlib.Path(p).name, "data": base64.b64encode(pathlib.Path(p).read_bytes()).decode()}
                 for p in paths]
        before = self.finished()
        self.d.execute_script("""
            const [zone, files, unreadable] = arguments;
            const dt = new DataTransfer();
            for (const f of files) {
                const bin = atob(f.data);
                const bytes = new Uint8Array(bin.length);
                for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
                dt.items.add(new File([bytes], f.name));
            }
            const list = Array.from(dt.files);
            for (const name of unreadable) {
                const f = new File([], name);
                f.arrayBuffer = () => Promise.reject(new DOMException('not readable', 'NotReadableError'));
                list.push(f);
            }
            const target = document.getElementById(zone);
            target.dispatchEvent(new DragEvent('dragover', {dataTransfer: dt, bubbles: true, cancelable: true}));
            const drop = new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true});
            // A DataTransfer cannot hold an unreadable file: the event is given the list instead.
            if (unreadable.length)
                Object.defineProperty(drop, 'dataTransfer', {value: {files: list}});
            target.dispatchEvent(drop);
        """, zone_id, files, list(unreadable))
        return before

    def inspect(self, paths, palette=None):
        self.clear("inspect-palette")
        if palette is not None:
            before = self.pick("inspect-palette", [palette])
            self.wait_done(before)
        before = self.pick("inspect-files", paths)
        self.wait_done(before)
        self.clear("inspect-files")
        return self.results("inspect-results")

    def convert(self, paths, target, palette=None, reference=None, dither=False, key="", layout="",
                diff=False, lower_case=False, name="", input_id="convert-files"):
        """Converts the files (with input_id="convert-folder", the one folder in `paths`)."""
        before = self.pick(input_id, paths)
        self.wait_done(before)
        self.clear(input_id)
        for input_id, path in (("convert-palette", palette), ("convert-reference", reference)):
            self.clear(input_id)
            if path is not None:
                self.d.find_element(By.ID, input_id).send_keys(str(path))
        self.d.execute_script("""
            const [target, dither, key, layout, diff, lower, name] = arguments;
            document.querySelector(`input[name=convert-target][value=${target}]`).checked = true;
            document.getElementById('convert-dither').checked = dither;
            document.getElementById('convert-key').value = key;
            document.getElementById('convert-layout').value = layout;
            document.getElementById('convert-diff').checked = diff;
            document.getElementById('convert-lower-case').checked = lower;
            document.getElementById('convert-name').value = name;
        """, target, dither, key, layout, diff, lower_case, name)
        before = self.finished()
        self.d.find_element(By.ID, "convert-run").click()
        self.wait_done(before)
        return self.results("convert-results")

    def blob(self, url):
        """The bytes behind a download link, read back from its blob."""
        text = self.d.execute_async_script("""
            const [url, done] = arguments;
            fetch(url).then((r) => r.arrayBuffer()).then((b) => {
                const u = new Uint8Array(b);
                let s = '';
                for (let i = 0; i < u.length; i += 0x8000) s += String.fromCharCode.apply(null, u.subarray(i, i + 0x8000));
                done(btoa(s));
            }).catch((e) => done('ERROR ' + e));
        """, url)
        if text.startswith("ERROR "):
            raise AssertionError(f"{url}: {text}")
        return base64.b64decode(text)

    def results(self, container_id):
        out = []
        for article in self.d.find_elements(By.CSS_SELECTOR, f"#{container_id} article"):
            runs = [Run(json.loads(c.get_attribute("data-args")), int(c.get_attribute("data-status")),
                        json.loads(c.get_attribute("data-out")), json.loads(c.get_attribute("data-err")))
                    for c in article.find_elements(By.CSS_SELECTOR, "span.command")]
            downloads = {}
            for a in article.find_elements(By.CSS_SELECTOR, "a.download"):
                downloads[a.get_attribute("data-path")] = self.blob(a.get_attribute("href"))
            palettes = self.d.execute_script("""
                return Array.from(arguments[0].querySelectorAll('canvas.palette'), (c) => {
                    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, out = [];
                    for (let i = 0; i < d.length; i += 4) out.push([d[i], d[i + 1], d[i + 2]]);
                    return out;
                });""", article)
            out.append(Result(article.get_attribute("data-file"), article.get_attribute("data-kind"), runs, downloads,
                              [[tuple(c) for c in p] for p in palettes], article.text))
        return out


def native_runs(qvtool, inputs, runs):
    """Runs the page's commands through the native qvtool in a fresh folder holding
    `inputs` ({path in the folder: source file}); the runs, and every file they wrote."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="studio-native-"))
    try:
        for rel, src in inputs.items():
            (folder / rel).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(src, folder / rel)
        for d in OUTPUT_FOLDERS:
            (folder / d).mkdir(exist_ok=True)
        done = []
        for r in runs:
            p = subprocess.run([str(qvtool), *r.args], cwd=folder, capture_output=True, timeout=60)
            done.append(Run(r.args, p.returncode, p.stdout.decode("utf-8", "replace").splitlines(),
                            p.stderr.decode("utf-8", "replace").splitlines()))
        written = {}
        for f in sorted(folder.rglob("*")):
            rel = f.relative_to(folder).as_posix()
            if f.is_file() and rel not in inputs:
                written[rel] = f.read_bytes()
        return done, written
    finally:
        shutil.rmtree(folder, ignore_errors=True)
