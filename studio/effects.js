// effects.js -- "Try an effect": a screen transfer drawn on a picture by the plug-in's own code,
// every argument as a slider, and the script lines that draw the same thing.
//
// The page's module (effects.cpp inside the studio's .wasm) holds two 8-bit screens laid out as
// the interpreter lays them out: screen 0 the source picture, screen 1 the target. A transfer is
// a list of steps; the same list is run through the module (qv_fx_pos, qv_fx_call) and written
// out as the script, so the two cannot disagree. QvEffects.mount(section, wasm) builds the part
// inside <section id="effects">; `wasm` is the instantiated module ({exports} of a WebAssembly
// instance, or an object holding the exports and `memory`).
(function (global) {
  'use strict';

  const SOURCE = 0;
  const TARGET = 1;

  // A parameter: [name, label, min, max, default]. Steps name parameters by their names:
  // {pos: 'target'|'source', args: [x, y]} or {op: 'zuvo_...', args: [...]} (numbers stand
  // for themselves; the screen slot of zuvo_MeshBOX is the target, given by the script's gsel).
  const TARGET_POS = [['tx', 'target x (pos)', -64, 640, 32], ['ty', 'target y (pos)', -64, 480, 32]];
  const COPY_RECT = [['rx', 'copy rectangle x', -64, 320, 0], ['ry', 'copy rectangle y', -64, 240, 0],
    ['rw', 'copy rectangle width', -64, 320, 256], ['rh', 'copy rectangle height', -64, 240, 192]];
  const KEY = ['key', 'transparent colour (key; -1: none)', -1, 300, 0];
  const FILL = ['fill', 'fill colour (-1: keep)', -1, 300, -1];
  const COPYSET = {op: 'zuvo_copyset', args: ['rx', 'ry', 'rw', 'rh']};
  const AT_TARGET = {pos: 'target', args: ['tx', 'ty']};

  const TRANSFERS = [
    {id: 'gcopy', label: 'zuvo_gcopy: copy in units of 4 pixels',
      params: [...TARGET_POS, ['sx', 'source x', -64, 320, 0], ['sy', 'source y', -64, 240, 0],
        ['w', 'width', -16, 320, 256], ['h', 'height', -16, 240, 192]],
      steps: [AT_TARGET, {op: 'zuvo_gcopy', args: ['sx', 'sy', 'w', 'h']}]},
    {id: 'gcopy2', label: 'zuvo_gcopy2: keyed copy of the copy rectangle',
      params: [...TARGET_POS, ...COPY_RECT, KEY],
      steps: [COPYSET, AT_TARGET, {op: 'zuvo_gcopy2', args: ['key']}]},
    {id: 'gcopy2e', label: 'zuvo_gcopy2e: keyed copy clipped to the target',
      params: [...TARGET_POS, ...COPY_RECT, KEY],
      steps: [COPYSET, AT_TARGET, {op: 'zuvo_gcopy2e', args: ['key']}]},
    {id: 'zoomcopy', label: 'zuvo_zoomcopy: scaled copy',
      params: [...TARGET_POS, ...COPY_RECT, ['dw', 'output width', -16, 1280, 512],
        ['dh', 'output height', -16, 960, 384], FILL, ['key', 'transparent colour (key; -1: none)', -1, 300, -1]],
      steps: [COPYSET, AT_TARGET, {op: 'zuvo_zoomcopy', args: ['dw', 'dh', 'fill', 'key']}]},
    {id: 'polycopy', label: 'zuvo_polycopy: trapezoid',
      params: [...TARGET_POS, ...COPY_RECT, ['W', 'row width', 0, 640, 400], ['n', 'rows', -16, 480, 300],
        ['top', 'first row image width', 1, 640, 120], ['fill', 'fill colour (-1: keep)', -1, 300, 1]],
      steps: [COPYSET, AT_TARGET, {op: 'zuvo_polycopy', args: ['W', 'n', 'top', 'fill']}]},
    {id: 'rotcopy', label: 'zuvo_rotcopy: rotated copy',
      params: [...TARGET_POS, ['angle', 'angle (128: upright)', 0, 255, 144],
        ['cx', 'centre x (-1: middle)', -1, 320, -1], ['cy', 'centre y (-1: middle)', -1, 240, -1],
        ['px', 'rectangle x', -64, 320, 0], ['py', 'rectangle y', -64, 240, 0],
        ['pw', 'rectangle width', 1, 320, 256], ['ph', 'rectangle height', 1, 240, 192],
        ['clx', 'window x (-1: whole source)', -1, 320, -1], ['cly', 'window y', 0, 240, 0],
        ['clw', 'window width', 0, 320, 256], ['clh', 'window height', 0, 240, 192],
        ['dw', 'output width', -16, 640, 320], ['dh', 'output height', -16, 480, 320],
        ['fill', 'fill colour (-1: keep)', -1, 300, 1], ['key', 'transparent colour (key; -1: none)', -1, 300, -1]],
      steps: [{op: 'zuvo_rotset', args: ['cx', 'cy', 'angle']}, {op: 'zuvo_rotpos', args: ['px', 'py', 'pw', 'ph']},
        {op: 'zuvo_rotclip', args: ['clx', 'cly', 'clw', 'clh']}, AT_TARGET,
        {op: 'zuvo_rotcopy', args: ['dw', 'dh', 'fill', 'key']}]},
    {id: 'meshcpy', label: 'zuvo_meshcpy: checkerboard copy',
      params: [...TARGET_POS, ['sx', 'source x', -64, 320, 0], ['sy', 'source y', -64, 240, 0],
        ['w', 'width', -16, 320, 256], ['h', 'height', -16, 240, 192]],
      steps: [AT_TARGET, {op: 'zuvo_meshcpy', args: ['sx', 'sy', 'w', 'h']}]},
    {id: 'meshboxs', label: 'zuvo_meshboxs: checkerboard fill on the target',
      params: [...TARGET_POS, ['w', 'width', -16, 640, 200], ['h', 'height', -16, 480, 150],
        ['colour', 'colour', 0, 300, 2]],
      steps: [AT_TARGET, {op: 'zuvo_meshboxs', args: ['w', 'h', 'colour']}]},
    {id: 'MeshBOX', label: 'zuvo_MeshBOX: checkerboard fill on a screen, clipped',
      params: [...TARGET_POS, ['w', 'width', -16, 640, 200], ['h', 'height', -16, 480, 150],
        ['colour', 'colour', 0, 300, 2]],
      steps: [AT_TARGET, {op: 'zuvo_MeshBOX', screen: true, args: ['w', 'h', 'colour']}]},
    {id: 'mozcopy', label: 'zuvo_mozcopy: mosaic',
      params: [...TARGET_POS, ['sx', 'source x (pos on the source)', -64, 320, 0],
        ['sy', 'source y (pos on the source)', -64, 240, 0], ['w', 'width', -16, 320, 256],
        ['h', 'height', -16, 240, 192], ['block', 'block size', 1, 64, 8],
        ['key', 'transparent colour (key AND 255; -1: none)', -1, 300, -1]],
      steps: [{pos: 'source', args: ['sx', 'sy']}, AT_TARGET, {op: 'zuvo_mozcopy', args: ['w', 'h', 'block', 'key']}]},
    {id: 'fillcopy', label: 'zuvo_fillcopy: wrap-around copy of 640 x 480',
      params: [['tx', 'window x (pos)', -64, 640, 0], ['ty', 'window y (pos)', -64, 480, 0],
        ['lx', 'landing x', 0, 640, 100], ['ly', 'landing y', 0, 480, 60],
        ['sx', 'source x', -64, 320, 0], ['sy', 'source y', -64, 240, 0]],
      steps: [AT_TARGET, {op: 'zuvo_fillcopy', args: ['lx', 'ly', 'sx', 'sy']}]},
  ];

  // The module's exports, whether the toolchain prefixed the names with "_" or not.
  function bind(wasm) {
    const exports = wasm.exports || wasm;
    const fn = (name) => exports[name] || exports['_' + name];
    const memory = () => (exports.memory || wasm.memory || {buffer: wasm.HEAPU8.buffer}).buffer;
    const api = {};
    for (const n of ['screen', 'width', 'height', 'pos', 'clear', 'palette', 'scratch', 'sample',
      'load_pcp', 'pcp_reason', 'load_indices', 'encode_pcp', 'pcp_size', 'name', 'call', 'indices', 'rgba'])
      api[n] = fn('qv_fx_' + n);
    api.bytes = (ptr, n) => new Uint8Array(memory(), ptr, n);
    api.text = (ptr) => {
      const m = new Uint8Array(memory());
      let end = ptr;
      while (m[end]) end++;
      return new TextDecoder().decode(m.subarray(ptr, end));
    };
    // Copies bytes into the module's scratch block and returns its address (0 when refused).
    api.put = (bytes) => {
      const at = api.scratch(bytes.length);
      if (at) api.bytes(at, bytes.length).set(bytes);
      return at;
    };
    api.callByName = (name, a, b, c, d) => {
      const at = api.name();
      const text = new TextEncoder().encode(name);
      const m = api.bytes(at, 64);
      m.fill(0);
      m.set(text.subarray(0, 63));
      return api.call(at, a, b, c, d);
    };
    return api;
  }

  // The module's own statuses (effects.h).
  const QV_FX_NO_MEMORY = -3;
  const QV_FX_BAD_PICTURE = -5;

  // Art (BMP, PNG, GIF, PCX) becomes a PCP image as qvtool makes one, in a session of the
  // studio's own: an indexed picture with its indices and its palette; a full-colour one,
  // which qvtool refuses without a palette, mapped onto the palette in use, with what
  // qvtool says about it.
  async function artToPcp(name, bytes, palette) {
    if (typeof QuorvelStudio === 'undefined') return {error: 'only PCP pictures can be read here.'};
    const said = (r) => r.lines.map((l) => l.text).join(' ');
    const s = await QuorvelStudio.Session.open([{name, bytes}, {name: 'fx-palette.pal', bytes: palette}]);
    s.mkdir('fx-out');
    const plain = s.run(['pcp', 'encode', '-q', '-o', 'fx-out/picture.pcp', '--', name]);
    if (plain.status === 0) return {pcp: s.read('fx-out/picture.pcp'), palette: s.palette(name)};
    const mapped = s.run(['pcp', 'encode', '-p', 'fx-palette.pal', '-o', 'fx-out/picture.pcp', '--', name]);
    if (mapped.status !== 0) return {error: said(plain) || 'qvtool could not encode it.'};
    return {pcp: s.read('fx-out/picture.pcp'), palette: null,
      said: 'Its colours were mapped onto the palette in use. ' + said(mapped)};
  }

  // A file's name as the script names it: what would end the script's text early or name
  // another folder (quotes, backslashes, slashes, colons, control characters) becomes "_".
  function scriptName(stem) {
    const name = stem.replace(/[\u0000-\u001f"\\/:*?<>|]/g, '_').trim();
    return name || 'picture';
  }

  function element(tag, attrs, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (k === 'text') e.textContent = v;
      else e.setAttribute(k, v);
    }
    for (const c of children) e.append(c);
    return e;
  }

  // Points a download link at new bytes, giving up the ones it offered before.
  function offer(link, name, bytes) {
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    link.textContent = 'Download ' + name;
  }

  // The interpreter's script for the steps: the same screens, palette, picture and calls.
  function scriptLines(transfer, values, scene) {
    const v = (a) => (typeof a === 'number' ? a : values[a]);
    const pad = (s) => (s.length < 40 ? s + ' '.repeat(40 - s.length) : s + ' ');
    const lines = [
      '#include "quorvel.as"',
      pad(`screen 0, ${scene.targetW}, ${scene.targetH}, 1`) + '; the target: an 8-bit palette screen',
      pad(`sdim pal, 768 : bload "${scene.base}.pal", pal`) + '; the picture\'s colours',
      'repeat 256 : palette cnt, peek(pal, cnt * 3), peek(pal, cnt * 3 + 1), peek(pal, cnt * 3 + 2) : loop',
      'palette -1, 0, 0, 0, 1',
      pad(`palcolor ${scene.background} : boxf`) + `; the background: colour ${scene.background}`,
      pad(`buffer 1, ${scene.sourceW}, ${scene.sourceH}, 1`) + '; the source: the picture',
      `pos 0, 0 : zuvo_PCP2Load "${scene.base}.pcp", 0, ""`,
      'zuvo_fset',
      'gsel 0 : zuvo_tset',
    ];
    let pending = '';
    for (const step of transfer.steps) {
      if (step.pos === 'source') {
        lines.push(`gsel 1 : pos ${v(step.args[0])}, ${v(step.args[1])} : gsel 0`);
      } else if (step.pos) {
        pending = `pos ${v(step.args[0])}, ${v(step.args[1])} : `;
      } else {
        lines.push(pending + step.op + ' ' + step.args.map((a) => String(v(a))).join(', '));
        pending = '';
      }
    }
    lines.push(pad('redraw 1') + '; stat holds the status: ' + scene.status);
    lines.push('stop');
    return lines.join('\n') + '\n';
  }

  // The part's own layout, kept to its classes so that the page's styles stay the page's.
  const STYLE = `
.fx-controls, .fx-picture { margin: 0.4em 0; }
.fx-controls label, .fx-picture > * { margin-right: 0.8em; }
.fx-args { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(26em, 100%), 1fr)); gap: 0.2em 1.5em; }
.fx-arg { display: grid; grid-template-columns: minmax(0, 13em) minmax(0, 1fr) 5.5em; align-items: center; gap: 0.4em; margin: 0; }
.fx-arg input[type=number] { width: 5em; }
.fx-arg span { font-size: 0.9em; }
.fx-result { display: grid; grid-template-columns: minmax(0, 1fr) minmax(0, 1fr); gap: 1.5em; align-items: start; }
.fx-screen { image-rendering: pixelated; border: 1px solid #888; max-width: 100%; }
#fx-script { background: #f4f4f4; padding: 0.6em; font-size: 0.85em; overflow-x: auto; }
`;

  function mount(section, wasm) {
    const fx = bind(wasm);
    if (!document.getElementById('fx-style')) document.head.append(element('style', {id: 'fx-style', text: STYLE}));
    const state = {transfer: TRANSFERS[0], values: {}, base: 'effects_sample', status: 0, drawn: 0,
      background: 1, targetW: 640, targetH: 480, pending: false, lastMs: 0};

    const pick = element('select', {id: 'fx-transfer'});
    for (const t of TRANSFERS) pick.append(element('option', {value: t.id, text: t.label}));
    const args = element('div', {id: 'fx-args', class: 'fx-args'});
    const sizeW = element('input', {id: 'fx-target-w', type: 'number', min: 1, max: 4096, value: 640});
    const sizeH = element('input', {id: 'fx-target-h', type: 'number', min: 1, max: 4096, value: 480});
    const background = element('input', {id: 'fx-background', type: 'number', min: 0, max: 255, value: 1});
    const file = element('input', {id: 'fx-file', type: 'file', accept: '.pcp,.bmp,.png,.gif,.pcx,.pal'});
    const sampleButton = element('button', {id: 'fx-sample', type: 'button', text: 'Sample picture'});
    const getPcp = element('a', {id: 'fx-get-pcp', class: 'download'});
    const getPal = element('a', {id: 'fx-get-pal', class: 'download'});
    const pictureNote = element('p', {id: 'fx-picture'});
    const sourceCanvas = element('canvas', {id: 'fx-source', class: 'fx-screen'});
    const canvas = element('canvas', {id: 'fx-canvas', class: 'fx-screen'});
    const status = element('p', {id: 'fx-status'});
    const script = element('pre', {id: 'fx-script'});
    const copy = element('button', {id: 'fx-copy', type: 'button', text: 'Copy the script'});

    section.append(
      element('h2', {text: 'Try an effect'}),
      element('p', {text: 'Pick a screen transfer and move its arguments: the plug-in\'s own code draws it on the ' +
        'picture below, and beside it are the script lines that draw the same thing. Drop a PCP image or ' +
        'palette art (PNG, BMP, GIF, PCX), or a .pal palette file, here to try your own.'}),
      element('div', {class: 'fx-controls'},
        element('label', {}, 'Transfer ', pick),
        element('label', {}, ' Target ', sizeW, ' x ', sizeH),
        element('label', {}, ' Background colour ', background)),
      element('div', {class: 'fx-picture'}, file, sampleButton, getPcp, getPal, pictureNote),
      args,
      element('div', {class: 'fx-result'},
        element('div', {}, element('h3', {text: 'Target (screen 0)'}), canvas, status),
        element('div', {}, element('h3', {text: 'Script'}), script, copy,
          element('h3', {text: 'Source (buffer 1)'}), sourceCanvas)));

    function paint(which, into) {
      const w = fx.width(which);
      const h = fx.height(which);
      if (into.width !== w) into.width = w;
      if (into.height !== h) into.height = h;
      const ptr = fx.rgba(which);
      if (!ptr) return;
      const pixels = new Uint8ClampedArray(fx.bytes(ptr, w * h * 4));
      into.getContext('2d').putImageData(new ImageData(pixels, w, h), 0, 0);
    }

    function scene() {
      return {base: state.base, background: state.background, targetW: state.targetW, targetH: state.targetH,
        sourceW: fx.width(SOURCE), sourceH: fx.height(SOURCE), status: state.status};
    }

    // Runs the steps on a fresh target and shows the result; returns the last call's status.
    function redraw() {
      const started = performance.now();
      const made = fx.screen(TARGET, state.targetW, state.targetH, state.background);
      if (made < 0) {
        status.textContent = 'The target cannot be ' + state.targetW + ' x ' + state.targetH + ' (1 to 4096 each).';
        return;
      }
      const v = (a) => (typeof a === 'number' ? a : state.values[a]);
      fx.callByName('zuvo_fset', SOURCE, 0, 0, 0);
      fx.callByName('zuvo_tset', TARGET, 0, 0, 0);
      let result = 0;
      for (const step of state.transfer.steps) {
        if (step.pos) {
          fx.pos(step.pos === 'source' ? SOURCE : TARGET, v(step.args[0]) | 0, v(step.args[1]) | 0);
        } else {
          const a = step.args.map((x) => v(x) | 0);
          if (step.screen) a.unshift(TARGET);
          while (a.length < 4) a.push(0);
          result = fx.callByName(step.op, a[0], a[1], a[2], a[3]);
        }
      }
      state.status = result;
      paint(TARGET, canvas);
      const last = state.transfer.steps[state.transfer.steps.length - 1].op;
      status.textContent = `${last} returned status ${result} (stat = ${result})`;
      script.textContent = scriptLines(state.transfer, state.values, scene());
      state.lastMs = performance.now() - started;
      state.drawn += 1;
      section.dataset.drawn = String(state.drawn);
      section.dataset.redrawMs = state.lastMs.toFixed(3);
      section.dataset.status = String(result);
    }

    // Changes come faster than frames: draw once in the next frame.
    function schedule() {
      if (state.pending) return;
      state.pending = true;
      requestAnimationFrame(() => {
        state.pending = false;
        redraw();
      });
    }

    function showArgs() {
      args.replaceChildren();
      state.values = {};
      for (const [name, label, min, max, value] of state.transfer.params) {
        state.values[name] = value;
        const slider = element('input', {type: 'range', min, max, value, id: 'fx-slide-' + name});
        const field = element('input', {type: 'number', value, id: 'fx-arg-' + name, 'data-name': name});
        const set = (from, to) => {
          const n = parseInt(from.value, 10);
          if (Number.isNaN(n)) return;
          // The field takes any 32-bit value; the slider shows its own range.
          state.values[name] = n | 0;
          if (to === slider) slider.value = String(Math.min(max, Math.max(min, n)));
          else field.value = String(n);
          schedule();
        };
        slider.addEventListener('input', () => set(slider, field));
        field.addEventListener('input', () => set(field, slider));
        args.append(element('label', {class: 'fx-arg'}, element('span', {text: label}), slider, field));
      }
    }

    // Entries of [red, green, blue]; the ones not given are black.
    function setPalette(entries) {
      const pal = fx.bytes(fx.palette(), 768);
      pal.fill(0);
      entries.slice(0, 256).forEach((c, i) => pal.set(c, i * 3));
    }

    // The picture in use and its colours, as the files the script lines load.
    function showPicture(note) {
      pictureNote.textContent = note;
      const at = fx.encode_pcp(SOURCE);
      if (at) offer(getPcp, state.base + '.pcp', fx.bytes(at, fx.pcp_size()).slice());
      offer(getPal, state.base + '.pal', fx.bytes(fx.palette(), 768).slice());
      paint(SOURCE, sourceCanvas);
      schedule();
    }

    function useSample() {
      fx.sample(SOURCE);
      state.base = 'effects_sample';
      showPicture('The sample picture, 256 x 192 (its files: effects_sample.pcp and effects_sample.pal).');
    }

    async function useFile(f) {
      const bytes = new Uint8Array(await f.arrayBuffer());
      const stem = f.name.replace(/\.[^.]*$/, '');
      const ext = f.name.slice(stem.length).toLowerCase();
      const base = scriptName(stem);
      if (ext === '.pal') {
        // Read as qvtool reads --palette: 768 bytes of red, green, blue, or a JASC-PAL file.
        const entries = typeof QuorvelStudio === 'undefined' ? null
          : (await QuorvelStudio.Session.open([{name: 'colours.pal', bytes}])).palette('colours.pal');
        if (!entries) {
          pictureNote.textContent = `${f.name} was refused: it is not a palette file qvtool reads.`;
          return;
        }
        setPalette(entries);
        showPicture(`Colours from ${f.name} (${entries.length} entries).`);
        return;
      }
      let pcp = bytes;
      let art = null;
      if (ext !== '.pcp') {
        art = await artToPcp(f.name, bytes, fx.bytes(fx.palette(), 768).slice());
        if (art.error) {
          pictureNote.textContent = `${f.name} was refused: ${art.error}`;
          return;
        }
        pcp = art.pcp;
      }
      const at = fx.put(pcp);
      const result = at ? fx.load_pcp(SOURCE, at, pcp.length) : QV_FX_NO_MEMORY;
      if (result === QV_FX_BAD_PICTURE) {
        pictureNote.textContent = `${f.name} was refused: ${fx.text(fx.pcp_reason())}.`;
        return;
      }
      if (result < 0) {
        pictureNote.textContent = `${f.name} is too large to try effects on (at most 4096 x 4096 pixels).`;
        return;
      }
      if (art && art.palette) setPalette(art.palette);
      state.base = base;
      showPicture(`${f.name}, ${fx.width(SOURCE)} x ${fx.height(SOURCE)}; the script loads it as ${base}.pcp ` +
        `with the colours of ${base}.pal (download both here).` + (art && art.said ? ' ' + art.said : ''));
    }

    pick.addEventListener('change', () => {
      state.transfer = TRANSFERS.find((t) => t.id === pick.value);
      showArgs();
      schedule();
    });
    for (const [input, key, low, high] of [[sizeW, 'targetW', 1, 4096], [sizeH, 'targetH', 1, 4096],
      [background, 'background', 0, 255]]) {
      input.addEventListener('input', () => {
        const n = parseInt(input.value, 10);
        if (Number.isNaN(n) || n < low || n > high) return;
        state[key] = n;
        schedule();
      });
    }
    file.addEventListener('change', () => file.files[0] && useFile(file.files[0]));
    section.addEventListener('dragover', (e) => e.preventDefault());
    section.addEventListener('drop', (e) => {
      e.preventDefault();
      if (e.dataTransfer.files[0]) useFile(e.dataTransfer.files[0]);
    });
    sampleButton.addEventListener('click', useSample);
    // A page opened from disk may not be given the clipboard API: then the lines are
    // selected and copied as a selection is.
    copy.addEventListener('click', async () => {
      try {
        await navigator.clipboard.writeText(script.textContent);
      } catch (e) {
        const range = document.createRange();
        range.selectNodeContents(script);
        getSelection().removeAllRanges();
        getSelection().addRange(range);
        document.execCommand('copy');
      }
    });

    showArgs();
    useSample();
    // What the page's tests and benchmark read back (the section holds it as qvEffects).
    const view = {
      redraw,
      facts: () => ({transfer: state.transfer.id, values: {...state.values}, target: [state.targetW, state.targetH],
        background: state.background, picture: state.base, status: state.status, drawn: state.drawn,
        pending: state.pending, script: script.textContent, statusText: status.textContent,
        note: pictureNote.textContent}),
      palette: () => Array.from(fx.bytes(fx.palette(), 768)),
      // The cost of showing the target alone, n times, for the benchmark to set beside a redraw.
      paintTimes: (n) => Array.from({length: n}, () => {
        const t = performance.now();
        paint(TARGET, canvas);
        return performance.now() - t;
      }),
    };
    section.qvEffects = view;
    return view;
  }

  // On the studio page the part starts by itself, with an instance of the module of its own.
  async function start() {
    const section = document.getElementById('effects');
    if (!section || typeof QuorvelStudio === 'undefined') return;
    mount(section, await QuorvelStudio.instance());
  }

  global.QvEffects = {mount, TRANSFERS, scriptLines};
  if (typeof document !== 'undefined') {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
    else start();
  }
})(typeof window !== 'undefined' ? window : globalThis);
