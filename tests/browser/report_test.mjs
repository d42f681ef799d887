// SPDX-License-Identifier: MIT
// Purpose: open the run report pages (and the help page) in a real headless browser and check what a reader gets.
//
// Usage: node report_test.mjs chromium|firefox REPORTS_DIR ARTIFACTS_DIR [HELP_PAGE]
//   REPORTS_DIR is what make_reports.sh wrote; screenshots and the PDF go to ARTIFACTS_DIR.
//   With --docs-screenshot FILE.png instead of a help page, Chromium only writes the picture of
//   the first teacher's grid of the sample's import page (docs/horario-profesor.png) and stops.
// One launch of the browser; the pages are opened one after another in one tab.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const require = createRequire(import.meta.url);
const [which, reportsDir, artifactsDir, extra, extraValue] = process.argv.slice(2);
const BROWSERS = {
  chromium: { browser: 'chrome', executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--font-render-hinting=none'] },
  firefox: { browser: 'firefox', executablePath: '/usr/bin/firefox-esr', args: [] },
};
if (!BROWSERS[which] || !reportsDir || !artifactsDir) {
  console.error('usage: node report_test.mjs chromium|firefox REPORTS_DIR ARTIFACTS_DIR [HELP_PAGE | --docs-screenshot FILE.png]');
  process.exit(2);
}
const chromium = which === 'chromium';
const manifest = JSON.parse(fs.readFileSync(path.join(reportsDir, 'reports.json'), 'utf8'));
const readJson = (name) => JSON.parse(fs.readFileSync(path.join(reportsDir, name), 'utf8'));
fs.mkdirSync(artifactsDir, { recursive: true });

let passed = 0, failed = 0, skipped = 0;
async function check(name, body) {
  let problems;
  const begun = Date.now();
  try {
    problems = (await body()) || [];
  } catch (error) {
    problems = [String(error && error.stack || error)];
  }
  if (problems.length === 0) {
    passed++;
    console.log(`PASS ${which} ${name} (${Date.now() - begun} ms)`);
  } else {
    failed++;
    console.log(`FAIL ${which} ${name} (${Date.now() - begun} ms)`);
    for (const problem of problems.slice(0, 12)) console.log(`     ${problem}`);
    if (problems.length > 12) console.log(`     ... and ${problems.length - 12} more`);
  }
}
function skip(name, why) {
  skipped++;
  console.log(`SKIP ${which} ${name}: ${why}`);
}

const CSP = "default-src 'none'; style-src 'unsafe-inline'";
const AXE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
// A control or a direction mark need not stay as it is on the page: it may be shown as its picture
// (U+2400...), as U+FFFD or by its number ("[U+202E]"), so all of these compare as a blank.
const normalise = (text) => text
  .replace(/\[U\+[0-9A-F]{4,6}\]|[\u0000-\u001f\u007f-\u009f\ufffd\u2400-\u243f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, ' ')
  .replace(/\s+/g, ' ').trim();

const launch = BROWSERS[which];
const browser = await puppeteer.launch({ ...launch, headless: true, protocolTimeout: 60000 });
const version = await browser.version();
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });

// Everything the page says on its console or asks of the network while it loads.
let heard = [];
page.on('console', (message) => {
  if (['error', 'warn', 'warning', 'assert'].includes(message.type())) heard.push(`console ${message.type()}: ${message.text()}`);
});
page.on('pageerror', (error) => heard.push(`page error: ${error.message || error}`));
page.on('request', (request) => heard.push({ request: request.url() }));
page.on('requestfailed', (request) => heard.push(`request failed: ${request.url()}`));

// Opens FILE and gives what was heard besides the page's own file:// load. Chromium reports every
// load, file:// ones included. Firefox's WebDriver BiDi reports remote loads but no file:// ones (not
// even the page's own; the DOM check of what a page could load covers those), and it reports one
// data: font of its own on its first page, which the page does not ask for (the page's resource
// timing lists nothing): data: is no network, so Firefox's data: loads are not counted.
async function open(file, { bypassCsp = false } = {}) {
  const url = pathToFileURL(file).href;
  if (chromium) await page.setBypassCSP(bypassCsp);
  await page.goto('about:blank');
  heard = [];
  await page.goto(url, { waitUntil: 'load' });
  await new Promise((resolve) => setTimeout(resolve, 100)); // late errors of the load
  const own = heard.filter((h) => typeof h === 'object' && h.request === url).length;
  const problems = heard.filter((h) => chromium || typeof h !== 'object' || !h.request.startsWith('data:'))
    .map((h) => (typeof h === 'object' ? (h.request === url ? null : `network request: ${h.request}`) : h)).filter(Boolean);
  if (chromium && own !== 1) problems.push(`the page's own load was seen ${own} times`);
  const loaded = await page.evaluate(() => [document.URL, performance.getEntriesByType('resource').map((e) => e.name)]);
  if (loaded[0] !== url) problems.push(`the tab shows ${loaded[0]}, not ${url}`);
  for (const name of loaded[1]) problems.push(`the page loaded ${name}`);
  return problems;
}

// What the tests compare, read from the DOM in the browser.
function readPage() {
  const text = (el) => (el ? el.textContent : null);
  const csp = document.querySelector('meta[http-equiv="Content-Security-Policy" i]');
  const tables = [...document.querySelectorAll('table.horario')];
  const indexLinks = [...document.querySelectorAll('nav#indice a[href]')].map((a) => {
    const href = a.getAttribute('href');
    const target = href.startsWith('#') ? document.getElementById(decodeURIComponent(href.slice(1))) : null;
    const reaches = target ? tables.filter((t) => target === t || target.nextElementSibling === t
      || (target.contains(t) && target.querySelectorAll('table.horario').length === 1)).map((t) => tables.indexOf(t)) : [];
    return { href, resolves: !!target, reaches };
  });
  return {
    doctype: document.doctype ? document.doctype.name : null,
    lang: document.documentElement.getAttribute('lang'),
    charset: document.characterSet,
    metaCharset: !!document.querySelector('meta[charset="utf-8" i]'),
    csp: csp ? csp.getAttribute('content') : null,
    scripts: document.querySelectorAll('script').length,
    styles: document.querySelectorAll('style').length,
    external: [...document.querySelectorAll('[src], link, object, embed, iframe, base')].map((e) => e.outerHTML.slice(0, 80)),
    h1: text(document.querySelector('h1')),
    resumen: text(document.querySelector('dl#resumen')),
    exitStatus: text(document.querySelector('dl#resumen dd#estado-salida')),
    counts: Object.fromEntries([...document.querySelectorAll('dl#recuento dd[data-recuento]')]
      .map((dd) => [dd.getAttribute('data-recuento'), dd.textContent.trim()])),
    sectionOrder: [...document.querySelectorAll('section[id]')].map((s) => s.id),
    findings: [...document.querySelectorAll('li.aviso')].map((li) => ({
      id: li.id, tipo: li.getAttribute('data-tipo'), text: li.textContent,
      section: li.closest('section') ? li.closest('section').id : null,
      help: [...li.querySelectorAll('a.explicacion')].map((a) => a.getAttribute('href')),
    })),
    grids: tables.map((t) => ({
      id: t.id, vista: t.getAttribute('data-vista'), clave: t.getAttribute('data-clave'),
      section: t.closest('section') ? t.closest('section').id : null,
      caption: t.caption ? t.caption.textContent.trim() : '',
      week: t.caption && t.caption.querySelector('.semana') ? t.caption.querySelector('.semana').textContent.trim() : '',
      heads: t.tHead ? [...t.tHead.rows].map((r) => [...r.cells].map((c) => `${c.tagName} ${c.getAttribute('scope')}`)) : [],
      rows: [...t.tBodies].flatMap((b) => [...b.rows]).map((r) => ({
        head: r.cells[0] && r.cells[0].tagName === 'TH' ? r.cells[0].getAttribute('scope') : null,
        cells: r.cells.length,
      })),
      acts: [...t.querySelectorAll('td [data-actividad]')].map((d) => {
        const td = d.closest('td');
        return {
          k: d.getAttribute('data-actividad'),
          dia: td ? td.getAttribute('data-dia') : null, tramo: td ? td.getAttribute('data-tramo') : null,
          inBody: !!d.closest('tbody'), marked: d.classList.contains('marcada'),
          links: [...d.querySelectorAll('a[href^="#aviso-"]')].map((a) => ({ href: a.getAttribute('href'), words: a.textContent.trim() })),
          cambio: d.getAttribute('data-cambio'), cambioWords: text(d.querySelector('.cambio')),
        };
      }),
      // What the teacher lost since the earlier result, listed under its grid.
      quitadas: t.parentElement.querySelectorAll('li[data-quitada]').length,
    })),
    indexLinks,
    noSlot: document.querySelector('section#sin-casilla')
      ? [...document.querySelectorAll('section#sin-casilla li')].map((li) => li.getAttribute('data-actividad')) : null,
    noSlotItems: [...document.querySelectorAll('section#sin-casilla li')].map((li) => ({
      k: li.getAttribute('data-actividad'), cambio: li.getAttribute('data-cambio'), cambioWords: text(li.querySelector('.cambio')),
    })),
    indexItems: [...document.querySelectorAll('nav#indice li')].map((li) => ({ href: li.querySelector('a') && li.querySelector('a').getAttribute('href'), text: li.textContent })),
    anterior: {
      first: document.querySelector('main') && document.querySelector('main').firstElementChild ? document.querySelector('main').firstElementChild.id : null,
      counts: Object.fromEntries([...document.querySelectorAll('section#cambios-anterior dd[data-anterior]')]
        .map((dd) => [dd.getAttribute('data-anterior'), Number(dd.textContent)])),
      links: [...document.querySelectorAll('section#cambios-anterior a[href]')].map((a) => a.getAttribute('href')),
    },
    outside: document.querySelector('section#fuera') ? document.querySelectorAll('section#fuera li').length : null,
    text: document.body.textContent,
    marker: window.__enlazioMarca,
  };
}

// The contract's frame, for every page.
function frameProblems(dom, entry) {
  const problems = [];
  const summary = readJson(`${entry.name}.json`);
  const status = fs.readFileSync(path.join(reportsDir, `${entry.name}.status`), 'utf8').trim();
  if (dom.doctype !== 'html') problems.push(`doctype ${dom.doctype}`);
  if (dom.lang !== 'es') problems.push(`lang ${dom.lang}`);
  if (dom.charset !== 'UTF-8' || !dom.metaCharset) problems.push(`charset ${dom.charset}, meta charset=utf-8 ${dom.metaCharset}`);
  if (dom.csp !== CSP) problems.push(`Content-Security-Policy ${JSON.stringify(dom.csp)}`);
  if (dom.scripts !== 0) problems.push(`${dom.scripts} script elements`);
  if (dom.styles !== 1) problems.push(`${dom.styles} style elements, one expected`);
  if (dom.external.length) problems.push(`elements that load something: ${dom.external.join(' | ')}`);
  if (!dom.h1 || !dom.h1.trim()) problems.push('no h1 naming what ran');
  if (dom.resumen === null) problems.push('no dl#resumen');
  if (dom.exitStatus === null || dom.exitStatus.trim() !== status) problems.push(`exit status on the page ${dom.exitStatus}, the run's ${status}`);
  if (!normalise(dom.resumen || '').includes(normalise(summary.documento))) problems.push(`dl#resumen does not name the document ${summary.documento}`);
  if (!(dom.resumen || '').includes(manifest.time)) problems.push(`dl#resumen does not give the time ENLAZIO_REPORT_TIME fixes, ${manifest.time}`);
  const want = Object.fromEntries(Object.entries(summary.registros || {}).map(([k, v]) => [k, String(v)]));
  if (JSON.stringify(Object.entries(dom.counts).sort()) !== JSON.stringify(Object.entries(want).sort())) {
    problems.push(`counts ${JSON.stringify(dom.counts)}, the run's --json ${JSON.stringify(want)}`);
  }
  const avisos = summary.avisos || [];
  if (dom.findings.length !== avisos.length) problems.push(`${dom.findings.length} li.aviso, the run's --json has ${avisos.length}`);
  dom.findings.forEach((f, i) => {
    if (f.id !== `aviso-${i + 1}`) problems.push(`finding ${i + 1} has id ${f.id}`);
    if (f.help.length !== 1 || f.help[0] !== `${manifest.helpUrl}#${f.tipo}`) problems.push(`finding ${f.id} links to help ${JSON.stringify(f.help)}`);
  });
  const kinds = (list) => list.map((x) => x.tipo).sort().join(',');
  if (kinds(dom.findings) !== kinds(avisos)) problems.push(`finding kinds ${kinds(dom.findings)}, the run's ${kinds(avisos)}`);
  // Each message of the run is on the page as text (hostile names in them included).
  const pageText = normalise(dom.text);
  for (const aviso of avisos) if (!pageText.includes(normalise(aviso.mensaje))) problems.push(`message not on the page as text: ${aviso.mensaje}`);
  const order = ['desfases', 'solapes', 'cambios', 'avisos'].map((id) => dom.sectionOrder.indexOf(id)).filter((i) => i >= 0);
  if (order.some((v, i) => i > 0 && v < order[i - 1])) problems.push(`finding sections in the order ${dom.sectionOrder.join(', ')}`);
  if (dom.marker !== undefined) problems.push(`window.__enlazioMarca is ${dom.marker}: something on the page ran`);
  return problems;
}

// The timetable: every activity of the result once per view, in its cell; the rest in #sin-casilla.
function gridProblems(dom, entry) {
  const problems = [];
  const expected = readJson(entry.expected);
  const summary = readJson(`${entry.name}.json`);
  for (const table of ['EMPLEADO', 'ACTIVIDAD']) {
    if (String(summary.registros[table]) !== String(expected[table])) problems.push(`--json ${table} ${summary.registros[table]}, the result ${expected[table]}`);
  }
  const places = new Map(); // "view k" -> [{clave, dia, tramo}]
  const seen = new Set();
  for (const [index, grid] of dom.grids.entries()) {
    const label = `grid ${grid.vista} "${grid.clave}"`;
    if (!['profesor', 'grupo', 'aula'].includes(grid.vista)) problems.push(`${label}: data-vista ${grid.vista}`);
    if (grid.section !== `horarios-${grid.vista}`) problems.push(`${label} is in section ${grid.section}`);
    if (grid.clave === null) problems.push(`${label} has no data-clave`);
    if (seen.has(`${grid.vista} ${grid.clave}`)) problems.push(`${label} drawn twice`);
    seen.add(`${grid.vista} ${grid.clave}`);
    if (!grid.caption) problems.push(`${label} has no caption`);
    // One head row: the corner over the hours, then a th scope=col per day.
    if (grid.heads.length !== 1 || grid.heads[0].length !== expected.dias + 1 || grid.heads[0].slice(1).some((h) => h !== 'TH col')) {
      problems.push(`${label}: head rows ${JSON.stringify(grid.heads)}, ${expected.dias} days`);
    }
    if (grid.rows.length !== expected.horas) problems.push(`${label}: ${grid.rows.length} rows, ${expected.horas} hours`);
    if (grid.rows.some((r) => r.head !== 'row' || r.cells !== expected.dias + 1)) problems.push(`${label}: a row without th scope=row or a cell per day`);
    if (!dom.indexLinks.some((l) => l.reaches.length === 1 && l.reaches[0] === index)) problems.push(`${label}: no link of nav#indice leads to it`);
    for (const act of grid.acts) {
      const key = `${grid.vista} ${act.k}`;
      if (!places.has(key)) places.set(key, []);
      places.get(key).push({ clave: grid.clave, dia: act.dia, tramo: act.tramo, inBody: act.inBody });
      if (act.marked && !act.links.some((l) => /\p{L}{3,}/u.test(l.words) && dom.findings.some((f) => `#${f.id}` === l.href))) {
        problems.push(`${label}: marked activity ${act.k} has no worded link to a finding: ${JSON.stringify(act.links)}`);
      }
    }
  }
  for (const link of dom.indexLinks) if (!link.resolves) problems.push(`nav#indice link ${link.href} leads nowhere`);
  if (dom.indexLinks.length === 0) problems.push('no nav#indice links');
  const noSlot = dom.noSlot || [];
  expected.actividades.forEach((act, k) => {
    if (act.tramo === '') {
      const times = noSlot.filter((x) => x === String(k)).length;
      if (times !== 1) problems.push(`activity ${k} has no slot: in #sin-casilla ${times} times`);
      for (const vista of ['profesor', 'grupo', 'aula']) if (places.has(`${vista} ${k}`)) problems.push(`activity ${k} has no slot but is in a ${vista} grid`);
      return;
    }
    for (const vista of ['profesor', 'grupo', 'aula']) {
      const at = places.get(`${vista} ${k}`) || [];
      const want = { clave: act[vista], dia: act.dia, tramo: act.tramo, inBody: true };
      if (at.length !== 1) problems.push(`activity ${k} is ${at.length} times in the ${vista} grids (want once, in ${JSON.stringify(want)})`);
      else if (JSON.stringify(at[0]) !== JSON.stringify(want)) problems.push(`activity ${k} in the ${vista} grids at ${JSON.stringify(at[0])}, want ${JSON.stringify(want)}`);
    }
  });
  // Marks: exactly the activities that carry an identifier a finding is about, each with a worded
  // link to a drift finding, and those of a clash (clashProblems says which link); none on a page
  // whose run found no drift and no clash.
  const marked = Object.entries(entry.marked || {});
  const clashed = new Set((expected.solapes || []).flatMap((c) => c.actividades));
  const wantMarked = expected.actividades.map((a, k) => (a.tramo !== '' && (clashed.has(k) || marked.some(([id, value]) => a.ids[id] === value)) ? k : -1)).filter((k) => k >= 0);
  for (const vista of ['profesor', 'grupo', 'aula']) {
    const got = dom.grids.filter((g) => g.vista === vista).flatMap((g) => g.acts.filter((a) => a.marked).map((a) => Number(a.k))).sort((a, b) => a - b);
    if (JSON.stringify(got) !== JSON.stringify(wantMarked)) {
      const missing = wantMarked.filter((k) => !got.includes(k)), extra = got.filter((k) => !wantMarked.includes(k));
      problems.push(`${vista} grids: marked activities ${got.length}, want ${wantMarked.length}; unmarked ${JSON.stringify(missing.slice(0, 10))}, marked besides ${JSON.stringify(extra.slice(0, 10))}`);
    }
  }
  const drift = new Set(dom.findings.filter((f) => f.section === 'desfases').map((f) => `#${f.id}`));
  for (const grid of dom.grids) {
    for (const act of grid.acts.filter((a) => a.marked && !clashed.has(Number(a.k)))) {
      if (!act.links.some((l) => drift.has(l.href))) problems.push(`grid ${grid.vista} "${grid.clave}": marked activity ${act.k} links to no drift finding: ${JSON.stringify(act.links)}`);
    }
  }
  if (!expected.cambios) {
    if (dom.anterior.first === 'cambios-anterior') problems.push('a section#cambios-anterior on a page without an earlier result');
    const changed = dom.grids.flatMap((g) => g.acts.filter((a) => a.cambio !== null));
    if (changed.length) problems.push(`${changed.length} activities say they changed on a page without an earlier result`);
  }
  const known = new Set(expected.actividades.map((_, k) => String(k)));
  for (const key of places.keys()) if (!known.has(key.split(' ')[1])) problems.push(`grids hold activity ${key} that the result does not have`);
  if (noSlot.some((k) => !known.has(k))) problems.push(`#sin-casilla holds activities the result does not have: ${noSlot}`);
  if (expected.actividades.some((a) => a.tramo === '') && dom.noSlot === null) problems.push('no section#sin-casilla');
  if ((dom.outside ?? 0) !== expected.fuera) problems.push(`section#fuera lists ${dom.outside} rows, ${expected.fuera} SOLUC rows do not reach the result`);
  return problems;
}

// Each clash's activities, and only they, link to its finding from every view, saying it is a clash.
function clashProblems(dom, entry) {
  const problems = [];
  const expected = readJson(entry.expected);
  const findings = dom.findings.filter((f) => f.section === 'solapes');
  if (findings.map((f) => f.tipo).join() !== expected.solapes.map((c) => c.tipo).join()) {
    problems.push(`section#solapes lists ${findings.map((f) => f.tipo)}, the run's clashes are ${expected.solapes.map((c) => c.tipo)}`);
    return problems;
  }
  expected.solapes.forEach((clash, i) => {
    const href = `#${findings[i].id}`;
    for (const vista of ['profesor', 'grupo', 'aula']) {
      const linking = dom.grids.filter((g) => g.vista === vista)
        .flatMap((g) => g.acts.flatMap((a) => a.links.filter((l) => l.href === href).map((l) => ({ k: Number(a.k), words: l.words, marked: a.marked }))));
      const got = linking.map((l) => l.k).sort((a, b) => a - b);
      const want = clash.actividades.filter((k) => expected.actividades[k].tramo !== '').sort((a, b) => a - b);
      if (JSON.stringify(got) !== JSON.stringify(want)) problems.push(`${vista} grids: ${href} (${clash.tipo}) linked from ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
      for (const l of linking) if (!/solape/.test(l.words) || !l.marked) problems.push(`${vista} grids: activity ${l.k} links to ${href} as "${l.words}", marked ${l.marked}`);
    }
  });
  return problems;
}

// The changes since the earlier result: the section that opens the page, each changed activity
// said once per view in words, what each teacher lost under its grid, each teacher's week and
// whether it changed in its caption.
function changeProblems(dom, entry) {
  const problems = [];
  const expected = readJson(entry.expected);
  if (dom.anterior.first !== 'cambios-anterior') problems.push(`main opens with #${dom.anterior.first}, not section#cambios-anterior`);
  if (JSON.stringify(Object.entries(dom.anterior.counts).sort()) !== JSON.stringify(Object.entries(expected.anterior).sort())) {
    problems.push(`section#cambios-anterior counts ${JSON.stringify(dom.anterior.counts)}, want ${JSON.stringify(expected.anterior)}`);
  }
  const gridIds = new Set(dom.grids.filter((g) => g.vista === 'profesor').map((g) => `#${g.id}`));
  for (const href of dom.anterior.links) if (!gridIds.has(href)) problems.push(`section#cambios-anterior links to ${href}, no teacher's grid`);
  const changed = expected.cambios;
  for (const vista of ['profesor', 'grupo', 'aula']) {
    const said = new Map();
    for (const act of dom.grids.filter((g) => g.vista === vista).flatMap((g) => g.acts).filter((a) => a.cambio !== null)) {
      said.set(act.k, [...(said.get(act.k) || []), act]);
    }
    expected.actividades.forEach((a, k) => {
      const want = a.tramo === '' ? undefined : changed[k];
      const got = said.get(String(k)) || [];
      if (got.length !== (want ? 1 : 0)) problems.push(`${vista} grids: activity ${k} says it changed ${got.length} times, want ${want ? 1 : 0}`);
      for (const act of got) {
        if (act.cambioWords !== want || act.cambio !== want.split(' ')[0]) problems.push(`${vista} grids: activity ${k} says "${act.cambioWords}" (${act.cambio}), want "${want}"`);
      }
    });
  }
  for (const item of dom.noSlotItems) {
    const want = changed[item.k];
    if ((item.cambioWords || undefined) !== want) problems.push(`#sin-casilla: activity ${item.k} says "${item.cambioWords}", want "${want}"`);
  }
  dom.grids.filter((g) => g.vista === 'profesor').forEach((g, teacher) => {
    const lost = expected.quitadas[teacher] || 0;
    if (g.quitadas !== lost) problems.push(`grid ${g.id}: ${g.quitadas} activities listed as removed, want ${lost}`);
    const unchanged = expected.sinCambios.includes(teacher);
    if (g.week.endsWith(' · sin cambios') !== unchanged) problems.push(`grid ${g.id}: caption "${g.caption}" (unchanged: ${unchanged})`);
    const load = expected.carga[teacher];
    if (!g.week.startsWith(load)) problems.push(`grid ${g.id}: caption "${g.caption}" does not give the week "${load}"`);
    const item = dom.indexItems.find((i) => i.href === `#${g.id}`);
    if (!item || !item.text.endsWith(` · ${load}`)) problems.push(`nav#indice: ${g.id} as "${item && item.text}", without "${load}"`);
  });
  return problems;
}

// Names that try to become markup are on the page as text, and nothing ran.
function hostileProblems(dom, entry) {
  const problems = [];
  const pageText = normalise(dom.text);
  const { documento, carpeta } = readJson('hostile/file-names.json');
  for (const [what, name] of [['document', documento], ['folder', carpeta]]) {
    if (!normalise(dom.resumen || '').includes(normalise(name))) problems.push(`the ${what} name is not in dl#resumen as text: ${JSON.stringify(name)}`);
  }
  if (entry.expected) { // the names are drawn with the timetable
    for (const text of readJson('hostile/names.json').textos) if (!pageText.includes(normalise(text))) problems.push(`not on the page as text: ${JSON.stringify(text)}`);
  }
  return problems;
}

async function axeProblems() {
  const source = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  await page.evaluate(source);
  const result = await page.evaluate((tags) => window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] }), AXE_TAGS);
  return result.violations.map((v) => `${v.id} (${v.impact}): ${v.help}; ${v.nodes.length} nodes, first ${v.nodes[0].target.join(' ')}: ${v.nodes[0].failureSummary.replace(/\s+/g, ' ')}`);
}

const pngSize = (file) => { const b = fs.readFileSync(file); return [b.readUInt32BE(16), b.readUInt32BE(20)]; };

if (extra === '--docs-screenshot') {
  if (!chromium) throw new Error('--docs-screenshot takes Chromium');
  await open(path.join(reportsDir, 'sample/importar.html'));
  // The grid with what stands beside it for that grid alone (a legend of its codes, when the page has one).
  const grid = await page.evaluateHandle(() => {
    const table = document.querySelector('section#horarios-profesor table.horario');
    const box = table.parentElement;
    return box.querySelectorAll('table.horario').length === 1 ? box : table;
  });
  await grid.screenshot({ path: extraValue });
  console.log(`wrote ${extraValue}`);
  await browser.close();
  process.exit(0);
}

const started = Date.now();
for (const entry of manifest.pages) {
  const file = path.join(reportsDir, `${entry.name}.html`);
  await check(`${entry.name}: loads with no console error and no network request`, () => open(file));
  const dom = await page.evaluate(readPage);
  await check(`${entry.name}: the contract's frame, counts and findings as the run's --json`, () => frameProblems(dom, entry));
  if (entry.expected) await check(`${entry.name}: every activity once per view, at its day and slot`, () => gridProblems(dom, entry));
  if (entry.changes) {
    await check(`${entry.name}: each clash's activities link to it from every view`, () => clashProblems(dom, entry));
    await check(`${entry.name}: the changes since the earlier result, each changed activity once per view`, () => changeProblems(dom, entry));
  }
  if (entry.hostile) await check(`${entry.name}: hostile names are text and nothing runs`, () => hostileProblems(dom, entry));
  if (chromium) {
    // A page whose timetable is drawn as another's (sameAs: the same tables, the same code) is left
    // to axe's pass over that one: each pass over some seventy grids costs seconds.
    if (!entry.sameAs) await check(`${entry.name}: axe-core finds no WCAG 2.1 AA violation`, axeProblems);
    if (entry.hostile) {
      await check(`${entry.name}: nothing runs with the Content-Security-Policy bypassed`, async () => {
        const problems = await open(file, { bypassCsp: true });
        const again = await page.evaluate(readPage);
        return [...problems, ...hostileProblems(again, entry), ...(again.marker !== undefined ? [`window.__enlazioMarca is ${again.marker}`] : [])];
      });
    }
  }
  if (chromium && entry.print) {
    await open(file);
    await check(`${entry.name}: printed, one page per grid after the index`, async () => {
      // Each caption gets a token of its own, so that a page's text tells which grids it holds
      // (a group's code alone is also in other grids' cells).
      await page.evaluate(() => document.querySelectorAll('table.horario caption').forEach((c, i) => c.append(` @@${i}@@`)));
      const pdfFile = path.join(artifactsDir, `${path.basename(entry.name)}.pdf`);
      await page.pdf({ path: pdfFile, preferCSSPageSize: true, printBackground: true });
      const info = execFileSync('pdfinfo', [pdfFile], { encoding: 'utf8' });
      const pages = Number(/^Pages:\s+(\d+)/m.exec(info)[1]);
      const size = /^Page size:\s+([\d.]+) x ([\d.]+)/m.exec(info);
      const text = execFileSync('pdftotext', ['-layout', pdfFile, '-'], { encoding: 'utf8' }).split('\f').slice(0, pages);
      const captions = dom.grids.map((g) => g.caption);
      const problems = [];
      if (!(Number(size[1]) > Number(size[2]))) problems.push(`page size ${size[1]} x ${size[2]} pt is not landscape`);
      const holders = text.map((t) => [...t.matchAll(/@@(\d+)@@/g)].map((m) => Number(m[1])));
      const first = holders.findIndex((h) => h.length > 0);
      if (first < 1) problems.push(`no page before the first grid's (first grid on page ${first + 1})`);
      holders.forEach((h, p) => { if (h.length > 1) problems.push(`page ${p + 1} holds ${h.length} grids: ${h.map((i) => captions[i]).join(' | ')}`); });
      captions.forEach((c, i) => {
        const on = holders.map((h, p) => (h.includes(i) ? p + 1 : 0)).filter(Boolean);
        if (on.length !== 1) problems.push(`grid "${c}" on pages ${JSON.stringify(on)}`);
      });
      // Between the first grid's page and the last one's, every page is one grid's; what follows the
      // last grid (rows left out, activities with no slot) may take pages of its own.
      const last = holders.map((h) => h.length > 0).lastIndexOf(true);
      const between = holders.slice(first, last + 1).filter((h) => h.length !== 1).length;
      if (between) problems.push(`${between} pages among the grids hold no grid of their own`);
      if (last - first + 1 !== dom.grids.length) problems.push(`pages ${first + 1} to ${last + 1} for ${dom.grids.length} grids`);
      // Each printed grid says whose it is (its caption), the school and the date.
      const { centro } = readJson(entry.expected);
      holders.forEach((h, p) => {
        const flat = normalise(text[p]);
        if (h.length === 1 && !(flat.includes(normalise(centro)) && flat.includes(manifest.time))) problems.push(`page ${p + 1} does not name the school "${centro}" and the date ${manifest.time}`);
      });
      console.log(`     ${pdfFile}: ${pages} pages: ${first} before the ${dom.grids.length} grids, ${pages - last - 1} after them`);
      return problems;
    });
    await check(`${entry.name}: screenshots at 100 % and 200 %`, async () => {
      const problems = [];
      const sizes = [];
      for (const scale of [1, 2]) {
        await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: scale });
        const shot = path.join(artifactsDir, `${path.basename(entry.name)}-${scale * 100}.png`);
        const gridShot = path.join(artifactsDir, `${path.basename(entry.name)}-profesor-${scale * 100}.png`);
        await page.screenshot({ path: shot });
        await (await page.$('section#horarios-profesor table.horario')).screenshot({ path: gridShot });
        sizes.push([pngSize(shot), pngSize(gridShot)]);
      }
      await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
      if (sizes[1][0][0] !== 2 * sizes[0][0][0]) problems.push(`page shots ${sizes[0][0]} and ${sizes[1][0]}`);
      if (sizes[1][1][0] < 2 * sizes[0][1][0] - 2 || sizes[0][1][1] < 100) problems.push(`grid shots ${sizes[0][1]} and ${sizes[1][1]}`);
      console.log(`     ${artifactsDir}: ${path.basename(entry.name)}-{100,200}.png, ${path.basename(entry.name)}-profesor-{100,200}.png`);
      return problems;
    });
  }
}

// The help page, which the reports' findings link to.
const help = extra;
if (!help || !fs.existsSync(help)) {
  skip('help page', `${help || 'help/ayuda.html'} is not in this tree yet`);
} else {
  await check('help page: loads with no console error and no network request', () => open(help));
  await check('help page: lang="es" and an anchor for every finding kind the reports link to', async () => {
    const { lang, ids } = await page.evaluate(() => ({ lang: document.documentElement.getAttribute('lang'), ids: [...document.querySelectorAll('[id]')].map((e) => e.id) }));
    const kinds = new Set(manifest.pages.flatMap((e) => (readJson(`${e.name}.json`).avisos || []).map((a) => a.tipo)));
    return [...(lang === 'es' ? [] : [`lang ${lang}`]), ...[...kinds].filter((k) => !ids.includes(k)).map((k) => `no anchor #${k}`)];
  });
  if (chromium) await check('help page: axe-core finds no WCAG 2.1 AA violation', axeProblems);
}

await browser.close();
console.log(`${which}: ${version}, ${((Date.now() - started) / 1000).toFixed(1)} s for the pages`);
console.log(`${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed ? 1 : 0);
