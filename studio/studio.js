// studio.js -- the page: runs qvtool's own commands in the WebAssembly module over the files a user drops or picks, and shows and offers what they print and write.
'use strict';

// The module, compiled once from the bytes the page carries; each session is a fresh
// instance of it, with its own memory and file system, as each qvtool run is a process.
const QuorvelStudio = (() => {
    let compiled = null;

    function wasmBytes() {
        const text = atob(QUORVEL_STUDIO_WASM);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; i++)
            bytes[i] = text.charCodeAt(i);
        return bytes;
    }

    function compile() {
        if (compiled === null)
            compiled = WebAssembly.compile(wasmBytes());
        return compiled;
    }

    // A fresh instance; `print` and `printErr` take the lines of standard output and error.
    async function instance(print, printErr) {
        const module = await compile();
        return createQuorvelStudio({
            noInitialRun: true,
            print: print || (() => {}),
            printErr: printErr || (() => {}),
            instantiateWasm(imports, done) {
                WebAssembly.instantiate(module, imports).then((inst) => done(inst, module));
                return {};
            },
        });
    }

    const kinds = ['unknown', 'pcp', 'qvx', 'dpmx', 'dpm2', 'wave', 'picture'];

    // A folder of files in one instance, where qvtool runs as it runs in a folder on disk.
    class Session {
        static async open(inputs) {
            const s = new Session();
            s.lines = [];
            s.m = await instance((t) => s.lines.push({ err: false, text: t }), (t) => s.lines.push({ err: true, text: t }));
            s.m.FS.mkdir('/work');
            s.m.FS.chdir('/work');
            for (const f of inputs)
                s.write(f.name, f.bytes);
            return s;
        }

        write(path, bytes) {
            const parts = path.split('/');
            let dir = '';
            for (const p of parts.slice(0, -1)) {
                dir += (dir ? '/' : '') + p;
                if (!this.exists(dir))
                    this.m.FS.mkdir(dir);
            }
            this.m.FS.writeFile(path, bytes);
        }

        exists(path) {
            return this.m.FS.analyzePath(path).exists;
        }

        mkdir(path) {
            if (!this.exists(path))
                this.m.FS.mkdir(path);
        }

        read(path) {
            return this.m.FS.readFile(path);
        }

        // Every file under `dir`, as paths below it, in name order.
        list(dir) {
            const out = [];
            const walk = (rel) => {
                const full = rel ? dir + '/' + rel : dir;
                for (const name of this.m.FS.readdir(full).sort()) {
                    if (name === '.' || name === '..')
                        continue;
                    const r = rel ? rel + '/' + name : name;
                    if (this.m.FS.isDir(this.m.FS.stat(dir + '/' + r).mode))
                        walk(r);
                    else
                        out.push(r);
                }
            };
            if (this.exists(dir))
                walk('');
            return out;
        }

        // Runs `qvtool ARGS`; its exit status, and the lines it printed.
        run(args) {
            const from = this.lines.length;
            let status;
            try {
                status = this.m.callMain(args);
            } catch (e) {
                if (e && e.name === 'ExitStatus')
                    status = e.status;
                else {
                    this.lines.push({ err: true, text: 'qvtool stopped: ' + e });
                    status = -1;
                }
            }
            this.m._fflush(0);
            return { status, args, lines: this.lines.slice(from) };
        }

        // The entries of a pack and why a script could never read each ('' when it can), or null.
        packNotes(path, offset) {
            const text = this.m.ccall('studio_pack_notes', 'number', ['string', 'number'], [path, offset]);
            if (text === 0)
                return null;
            try {
                return this.m.UTF8ToString(text).split('\n').filter((l) => l).map((l) => {
                    const tab = l.lastIndexOf('\t');
                    return { path: l.slice(0, tab), note: l.slice(tab + 1) };
                });
            } finally {
                this.m._free(text);
            }
        }

        kind(path) {
            return kinds[this.m.ccall('studio_file_kind', 'number', ['string'], [path])];
        }

        // The palette qvtool reads from a picture or palette file, as [r, g, b] entries, or null.
        palette(path) {
            const out = this.m._malloc(768);
            try {
                const n = this.m.ccall('studio_palette', 'number', ['string', 'number'], [path, out]);
                if (n < 0)
                    return null;
                const rgb = this.m.HEAPU8.slice(out, out + 3 * n);
                const entries = [];
                for (let i = 0; i < n; i++)
                    entries.push([rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]]);
                return entries;
            } finally {
                this.m._free(out);
            }
        }
    }

    return { instance, Session };
})();

(() => {
    const $ = (id) => document.getElementById(id);
    const el = (tag, props, ...children) => {
        const e = document.createElement(tag);
        Object.assign(e, props || {});
        for (const c of children)
            e.append(c);
        return e;
    };

    // The files' bytes; one the browser cannot read (a folder dropped with them) is left
    // out and named in `unreadable`.
    let unreadable = [];
    // Files picked as a folder are named by their path inside it.
    async function filesOf(list) {
        const out = [];
        for (const f of list) {
            const inFolder = f.webkitRelativePath ? f.webkitRelativePath.split('/').slice(1).join('/') : '';
            try {
                out.push({ name: inFolder || f.name, bytes: new Uint8Array(await f.arrayBuffer()) });
            } catch (e) {
                unreadable.push(f.name);
            }
        }
        return out;
    }

    function unreadableNote() {
        const names = unreadable;
        unreadable = [];
        return names.map((n) => el('p', { className: 'refused' }, n + ': the browser could not read it (a folder?), so it is left out'));
    }

    // A file's name without its extension.
    function stemOf(name) {
        const dot = name.lastIndexOf('.');
        return dot > 0 ? name.slice(0, dot) : name;
    }

    // A name for an output pattern of qvx extract: a percent sign stands for itself.
    function patternText(text) {
        return text.replace(/%/g, '%%');
    }

    // A word of a command line as a shell takes it back: in single quotes unless plain.
    function shellWord(word) {
        return /^[A-Za-z0-9._\/%=:,@+-]+$/.test(word) ? word : "'" + word.replace(/'/g, "'\\''") + "'";
    }

    function transcript(results) {
        const pre = el('pre', { className: 'transcript' });
        for (const r of results) {
            const command = el('span', { className: 'command' }, '$ qvtool ' + r.args.map(shellWord).join(' ') + '\n');
            command.dataset.args = JSON.stringify(r.args);
            command.dataset.status = r.status;
            command.dataset.out = JSON.stringify(r.lines.filter((l) => !l.err).map((l) => l.text));
            command.dataset.err = JSON.stringify(r.lines.filter((l) => l.err).map((l) => l.text));
            pre.append(command);
            for (const line of r.lines)
                pre.append(el('span', { className: line.err ? 'err' : 'out' }, line.text + '\n'));
            if (r.lines.length === 0)
                pre.append(el('span', {}, '(nothing printed)\n'));
            if (r.status !== 0)
                pre.append(el('span', { className: 'refused' }, 'exit status ' + r.status + '\n'));
        }
        return pre;
    }

    // The files the page offers live as long as the elements that offer them: once those
    // have left the page (new results replace them), their memory is given back.
    let objectUrls = [];
    function objectUrl(bytes, type, owner) {
        const url = URL.createObjectURL(new Blob([bytes], { type }));
        objectUrls.push({ url, owner });
        return url;
    }
    function releaseUrls() {
        objectUrls = objectUrls.filter((u) => {
            if (document.contains(u.owner))
                return true;
            URL.revokeObjectURL(u.url);
            return false;
        });
    }

    // A link that downloads `bytes` as the file `path` of the session (shown as `name`).
    function download(name, bytes, path) {
        const a = el('a', { className: 'download', download: name.split('/').pop() }, name);
        a.href = objectUrl(bytes, 'application/octet-stream', a);
        a.dataset.path = path || name;
        return el('li', {}, a);
    }

    function pictureOf(name, bytes, type) {
        const img = el('img', { alt: name });
        img.src = objectUrl(bytes, type, img);
        // Small art is shown enlarged by a whole factor, pixels kept square and sharp.
        img.addEventListener('load', () => {
            const k = Math.max(1, Math.floor(256 / Math.max(img.naturalWidth, img.naturalHeight)));
            img.style.width = img.naturalWidth * k + 'px';
        });
        return el('figure', {}, img, el('figcaption', {}, name));
    }

    function paletteCanvas(entries) {
        const c = el('canvas', { className: 'palette', width: 16, height: Math.ceil(entries.length / 16) });
        c.style.width = '192px';
        c.style.height = 12 * c.height + 'px';
        const g = c.getContext('2d');
        entries.forEach(([r, gr, b], i) => {
            g.fillStyle = `rgb(${r},${gr},${b})`;
            g.fillRect(i % 16, Math.floor(i / 16), 1, 1);
        });
        c.title = entries.length + ' colours';
        return c;
    }

    // ---- look inside -----------------------------------------------------------------

    async function lookInside(file, palette) {
        const inputs = [file];
        if (palette)
            inputs.push({ name: 'palette/' + palette.name, bytes: palette.bytes });
        const s = await QuorvelStudio.Session.open(inputs);
        const name = file.name;
        const paletteArgs = palette ? ['-p', 'palette/' + palette.name] : [];
        const kind = s.kind(name);
        const results = [];
        const pictures = [];
        const downloads = [];
        const kindText = {
            pcp: 'a PCP image', qvx: 'a QVX container', dpmx: 'a DPMX pack', dpm2: 'a DPM2 pack',
            wave: 'a WAVE file', picture: 'a picture: convert it below', unknown: 'no file kind the plug-in reads by its first bytes',
        };
        const article = el('article', { className: 'file' });
        article.dataset.kind = kind;
        article.dataset.file = name;
        article.append(el('h3', {}, name + ' — ' + kindText[kind]));

        const showPictures = (dir, mime) => {
            for (const p of s.list(dir)) {
                const bytes = s.read(dir + '/' + p);
                pictures.push(pictureOf(p, bytes, mime));
                downloads.push(download(p, bytes, dir + '/' + p));
            }
            const first = s.list(dir)[0];
            if (first) {
                const entries = s.palette(dir + '/' + first);
                if (entries)
                    pictures.push(el('figure', {}, paletteCanvas(entries), el('figcaption', {}, 'palette')));
            }
        };
        // A pack's members as files, each entry a script could never read marked with why;
        // one that qvtool does not extract (an encrypted one) is listed without a link.
        const packMembers = (offsetArgs) => {
            results.push(s.run(['pack', 'list', ...offsetArgs, '--', name]));
            s.mkdir('members');
            results.push(s.run(['pack', 'extract', '-q', '--no-progress', ...offsetArgs, '-C', 'members', '--', name]));
            const extracted = new Set(s.list('members'));
            const shown = new Set();
            for (const e of s.packNotes(name, Number(offsetArgs[1] || 0)) || []) {
                const item = extracted.has(e.path) && !shown.has(e.path)
                    ? download(e.path, s.read('members/' + e.path), 'members/' + e.path) : el('li', {}, e.path);
                shown.add(e.path);
                if (e.note)
                    item.append(el('span', { className: 'note' }, ' — ' + e.note));
                downloads.push(item);
            }
            for (const p of extracted)
                if (!shown.has(p))
                    downloads.push(download(p, s.read('members/' + p), 'members/' + p));
        };

        if (kind === 'pcp') {
            results.push(s.run(['pcp', 'info', '--', name]));
            s.mkdir('picture');
            const decoded = s.run(['pcp', 'decode', '-q', ...paletteArgs, '-o', 'picture/' + stemOf(name) + '.png', '--', name]);
            results.push(decoded);
            if (decoded.status === 0)
                showPictures('picture', 'image/png');
        } else if (kind === 'qvx') {
            results.push(s.run(['qvx', 'list', '--', name]));
            s.mkdir('members');
            results.push(s.run(['qvx', 'extract', '-q', '--no-progress', '-o', 'members/' + patternText(stemOf(name)) + '-%02d.pcp', '--', name]));
            for (const p of s.list('members'))
                downloads.push(download(p, s.read('members/' + p), 'members/' + p));
            s.mkdir('frames');
            results.push(s.run(['qvx', 'extract', '-q', '--no-progress', '--png', ...paletteArgs, '-o',
                'frames/' + patternText(stemOf(name)) + '-%02d.png', '--', name]));
            showPictures('frames', 'image/png');
        } else if (kind === 'dpmx' || kind === 'dpm2') {
            packMembers([]);
        } else if (kind === 'wave') {
            results.push(s.run(['wave', 'check', '--', name]));
            if (s.read(name).length >= 4 && String.fromCharCode(...s.read(name).slice(0, 4)) === 'ZUVO') {
                const plain = s.run(['wave', 'unscramble', '-q', '-o', stemOf(name) + '-plain.wav', '--', name]);
                results.push(plain);
                if (plain.status === 0)
                    downloads.push(download(stemOf(name) + '-plain.wav', s.read(stemOf(name) + '-plain.wav')));
            }
        } else if (kind === 'picture') {
            const entries = s.palette(name);
            if (entries)
                pictures.push(el('figure', {}, paletteCanvas(entries), el('figcaption', {}, 'its palette')));
        } else if (kind === 'unknown') {
            // A built game, or other data with a pack behind it: every pack found in it.
            const found = s.run(['pack', 'find', '--', name]);
            results.push(found);
            if (found.status === 0)
                for (const line of found.lines.filter((l) => !l.err)) {
                    const offset = line.text.slice(line.text.lastIndexOf(',') + 1);
                    if (/^[0-9]+$/.test(offset))
                        packMembers(['--offset', offset]);
                }
        }
        article.append(transcript(results));
        if (pictures.length)
            article.append(el('div', { className: 'pictures' }, ...pictures));
        if (downloads.length)
            article.append(el('h4', {}, 'Files'), el('ul', { className: 'downloads' }, ...downloads));
        return article;
    }

    // ---- convert ---------------------------------------------------------------------

    async function convert(files, options) {
        const target = options.target;
        const inputs = files.map((f) => ({ name: f.name, bytes: f.bytes }));
        if (options.palette)
            inputs.push({ name: 'palette/' + options.palette.name, bytes: options.palette.bytes });
        if (options.reference)
            inputs.push({ name: 'reference/' + options.reference.name, bytes: options.reference.bytes });
        const s = await QuorvelStudio.Session.open(inputs);
        s.mkdir('out');
        const results = [];
        const notes = [];
        const art = [];
        if (options.palette)
            art.push('-p', 'palette/' + options.palette.name);
        if (options.dither)
            art.push('--dither');
        if (options.key !== '')
            art.push('-k', options.key);
        const names = files.map((f) => f.name);
        const out = options.name || 'out';
        if (target === 'pcp') {
            const layout = options.layout ? ['-l', options.layout] : [];
            const reference = options.reference ? ['-r', 'reference/' + options.reference.name] : [];
            // Each picture makes <name>.pcp; pictures of one name in several formats make
            // <name>-<format>.pcp, so that none takes another's place.
            const stems = names.map((n) => stemOf(n.split('/').pop()));
            const outName = (n, i) => (stems.indexOf(stems[i]) !== stems.lastIndexOf(stems[i])
                ? n.split('/').pop().replace(/\.([^.]*)$/, '-$1') : stems[i]);
            names.forEach((n, i) => results.push(s.run(['pcp', 'encode', '-q', '--no-progress', ...art, ...layout, ...reference,
                '-o', 'out/' + outName(n, i) + '.pcp', '--', n])));
        } else if (target === 'qvx') {
            results.push(s.run(['qvx', 'build', '-q', '--no-progress', ...art, ...(options.diff ? ['--diff'] : []), '-o', 'out/' + out + '.qvx', '--', ...names]));
        } else {
            // A pack stores each file under the name it is given; a name with "=" in it would
            // be read as NAME=FILE, so such a file is turned away rather than stored wrongly.
            const named = names.filter((n) => !n.includes('='));
            for (const n of names.filter((x) => x.includes('=')))
                notes.push(n + ': a member name cannot hold "=": rename the file to put it in a pack');
            const lower = target === 'dpmx' && options.lowerCase ? ['--lower-case'] : [];
            if (named.length)
                results.push(s.run(['pack', 'build', '-q', '--format', target, ...lower, '-o', 'out/' + out + '.dpm', '--', ...named]));
        }
        const article = el('article', { className: 'file' });
        article.append(el('h3', {}, ({ pcp: 'PCP images', qvx: 'A QVX container', dpm2: 'A DPM2 pack', dpmx: 'A DPMX pack' })[target] +
            ' from ' + names.join(', ')));
        for (const n of notes)
            article.append(el('p', { className: 'refused' }, n));
        article.append(transcript(results));
        const made = s.list('out');
        if (made.length)
            article.append(el('ul', { className: 'downloads' }, ...made.map((p) => download(p, s.read('out/' + p), 'out/' + p))));
        else
            article.append(el('p', { className: 'refused' }, 'Nothing was written.'));
        return article;
    }

    // ---- the controls ----------------------------------------------------------------

    function dropZone(zone, onFiles) {
        zone.addEventListener('dragover', (e) => { e.preventDefault(); zone.classList.add('over'); });
        zone.addEventListener('dragleave', () => zone.classList.remove('over'));
        zone.addEventListener('drop', (e) => {
            e.preventDefault();
            zone.classList.remove('over');
            if (e.dataTransfer && e.dataTransfer.files.length)
                onFiles(e.dataTransfer.files);
        });
    }

    const byName = (a, b) => a.name.localeCompare(b.name, 'en', { numeric: true });
    let busy = Promise.resolve();
    let finished = 0;
    // One piece of work at a time, in the order asked; the page says when each is done.
    function queue(work) {
        busy = busy.then(async () => {
            $('status').textContent = 'Working…';
            const started = performance.now();
            try {
                await work();
            } catch (e) {
                $('status').textContent = 'Failed: ' + e;
                return;
            }
            releaseUrls();
            $('status').textContent = 'Ready.';
            // For the benchmark: when the page became usable, and how long the last piece of work took.
            document.body.dataset.lastMs = (performance.now() - started).toFixed(1);
            if (!document.body.dataset.readyMs)
                document.body.dataset.readyMs = performance.now().toFixed(1);
        }).finally(() => { document.body.dataset.finished = ++finished; });
        return busy;
    }

    // The panel `work` makes, or, should the page itself fail, one that says so: a file is
    // never met with a blank.
    async function orFailure(title, work) {
        try {
            return await work();
        } catch (e) {
            return el('article', { className: 'file' }, el('h3', {}, title),
                el('p', { className: 'refused' }, 'The page could not finish this: ' + e));
        }
    }

    let inspected = [];
    async function inspectFiles(list) {
        inspected = (await filesOf(list)).sort(byName);
        await showInspected();
        $('inspect-results').prepend(...unreadableNote());
    }

    // The files looked at last, shown again (a palette picked later redraws their pictures).
    async function showInspected() {
        const files = inspected;
        const paletteList = $('inspect-palette').files;
        const palette = paletteList.length ? (await filesOf(paletteList))[0] : null;
        const results = $('inspect-results');
        results.replaceChildren();
        for (const f of files)
            results.append(await orFailure(f.name, () => lookInside(f, palette)));
    }

    let convertFiles = [];
    async function runConvert() {
        const one = async (id) => ($(id).files.length ? (await filesOf($(id).files))[0] : null);
        const target = document.querySelector('input[name=convert-target]:checked').value;
        const article = await orFailure('Convert', async () => convert(convertFiles, {
            target,
            palette: await one('convert-palette'),
            reference: await one('convert-reference'),
            dither: $('convert-dither').checked,
            key: $('convert-key').value.trim(),
            layout: $('convert-layout').value,
            diff: $('convert-diff').checked,
            lowerCase: $('convert-lower-case').checked,
            name: $('convert-name').value.trim(),
        }));
        $('convert-results').replaceChildren(article);
    }

    async function takeConvertFiles(list) {
        convertFiles = (await filesOf(list)).sort(byName);
        $('convert-run').disabled = convertFiles.length === 0;
        $('convert-results').replaceChildren(el('p', {}, 'Files: ' + convertFiles.map((f) => f.name).join(', ')),
            ...unreadableNote());
    }

    function start() {
        $('inspect-files').addEventListener('change', (e) => queue(() => inspectFiles(e.target.files)));
        dropZone($('inspect-drop'), (files) => queue(() => inspectFiles(files)));
        $('inspect-palette').addEventListener('change', () => queue(showInspected));
        $('convert-files').addEventListener('change', (e) => queue(() => takeConvertFiles(e.target.files)));
        $('convert-folder').addEventListener('change', (e) => queue(() => takeConvertFiles(e.target.files)));
        dropZone($('convert-drop'), (files) => queue(() => takeConvertFiles(files)));
        $('convert-run').addEventListener('click', () => queue(runConvert));
        // The module is compiled while the page is read; the page is usable once it is.
        queue(async () => { await QuorvelStudio.instance(); });
    }

    if (document.readyState === 'loading')
        document.addEventListener('DOMContentLoaded', start);
    else
        start();
})();
