/*
 * Holds the style sheet and the two page scripts of the catalog site as raw string literals, which
 * the site writer stores as style.css, index.js and compare.js. The scripts find their elements by
 * id, class and data attribute, so those names have to agree with the markup built in
 * html_pages.cpp. The index script turns ticked rows into a "#items=" fragment for compare.html.
 * The compare script reads that fragment, loads the data file of each named item through a script
 * tag and fills the table. Loaded items collect in window.CHIPDB_ITEMS, and the index comes from
 * window.CHIPDB_INDEX, which must be set before compare.js runs.
 */
#include "render/html_assets.h"

namespace chipdb {

// Class names here are a contract with two writers: the page builder sets ones such as
// "inherited", "kv" and "key", while compare.js sets "differs" and "changed" on rows and cells and
// toggles "only-differences" on the table. The rule for "tr.differs td" needs its !important: the
// striping rule "tbody tr:nth-child(even) td" is the more specific of the two and would otherwise
// paint over the mark on every second row. Colours that recur are variables in :root, so a change
// there reaches headings, links, tables and buttons together. The text ends at the first )css"
// sequence, which therefore cannot appear inside it.
const char kSiteCss[] = R"css(:root {
  --ink: #1f2933; --muted: #616e7c; --line: #d9e2ec; --band: #f5f7fa;
  --accent: #1f5f8b; --accent-soft: #e3eef7; --mark: #fff1c2; --mark-ink: #8a4b00;
}
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.5 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif;
  color: var(--ink); background: #fff; }
header.top { background: var(--accent); color: #fff; padding: 10px 24px; display: flex;
  gap: 24px; align-items: baseline; }
header.top a { color: #fff; text-decoration: none; }
header.top .brand { font-weight: 700; font-size: 17px; }
main { max-width: 1200px; margin: 0 auto; padding: 16px 24px 48px; }
h1 { font-size: 26px; margin: 8px 0 4px; }
h2 { font-size: 19px; margin: 32px 0 8px; padding-bottom: 4px; border-bottom: 2px solid var(--line); }
h3 { font-size: 15px; margin: 18px 0 6px; color: var(--accent); }
a { color: var(--accent); }
.sub { color: var(--muted); margin: 0 0 12px; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(170px, 1fr)); gap: 10px;
  margin: 16px 0; }
.card { border: 1px solid var(--line); border-radius: 6px; padding: 8px 12px; background: var(--band); }
.card .label { font-size: 12px; color: var(--muted); text-transform: uppercase; letter-spacing: .04em; }
.card .value { font-size: 18px; font-weight: 600; }
table { border-collapse: collapse; margin: 6px 0 12px; font-size: 14px; }
th, td { border: 1px solid var(--line); padding: 3px 8px; text-align: left; vertical-align: top; }
th { background: var(--band); font-weight: 600; }
tbody tr:nth-child(even) td { background: #fbfcfd; }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; }
code, .mono { font-family: ui-monospace, "DejaVu Sans Mono", Menlo, monospace; font-size: 13px; }
table.kv th { width: 1%; white-space: nowrap; }
.inherited td { color: var(--muted); }
.from { font-size: 12px; color: var(--muted); }
.map { overflow-x: auto; border: 1px solid var(--line); border-radius: 6px; padding: 8px;
  background: #fff; margin: 8px 0; }
.grid td { width: 34px; height: 26px; text-align: center; font-size: 12px; }
.grid td.key { background: var(--accent-soft); }
.grid td.off { background: #eee; color: #aaa; }
.columns { display: flex; flex-wrap: wrap; gap: 24px; }
.filters { display: flex; flex-wrap: wrap; gap: 10px 16px; align-items: end; margin: 12px 0;
  padding: 12px; background: var(--band); border: 1px solid var(--line); border-radius: 6px; }
.filters label { display: flex; flex-direction: column; font-size: 12px; color: var(--muted); }
.filters input[type=search] { width: 280px; }
.filters input, .filters select, button { font: inherit; padding: 3px 6px; }
button { background: var(--accent); color: #fff; border: 0; border-radius: 4px; padding: 5px 12px;
  cursor: pointer; }
button:disabled { background: #9fb3c8; cursor: default; }
.count { color: var(--muted); margin: 4px 0; }
.tag { display: inline-block; background: var(--accent-soft); border-radius: 3px; padding: 0 5px;
  margin: 1px 2px 1px 0; font-size: 12px; }
tr.differs td { background: var(--mark) !important; }
td.changed { color: var(--mark-ink); font-weight: 600; }
.only-differences tr:not(.differs) { display: none; }
.none { color: var(--muted); font-style: italic; }
)css";

// A row stays visible when each typed word occurs somewhere in its data-search text and each facet
// agrees; an empty filter or an "any" facet excludes nothing. Facets with data-multi look for one
// entry in a list joined by bars: "A" is sought as "|A|" in "|AB|C|" and is not found, where a
// bare search would match "AB". Ticked boxes count even while the filter hides their rows. Two to
// four are needed to compare, the number of selects on the compare page. It reads the table as it
// runs, so the script tag must come after the table.
const char kIndexJs[] = R"js((function () {
  'use strict';
  var rows = Array.prototype.slice.call(document.querySelectorAll('#items tbody tr'));
  var text = document.getElementById('filter');
  var facets = Array.prototype.slice.call(document.querySelectorAll('select[data-facet]'));
  var shown = document.getElementById('shown');
  var compare = document.getElementById('compare');

  function matches(row, words) {
    var haystack = row.getAttribute('data-search');
    for (var i = 0; i < words.length; i++) {
      if (haystack.indexOf(words[i]) < 0) return false;
    }
    for (var j = 0; j < facets.length; j++) {
      var wanted = facets[j].value;
      if (!wanted) continue;
      var have = row.getAttribute('data-' + facets[j].getAttribute('data-facet')) || '';
      if (facets[j].hasAttribute('data-multi')) {
        if (('|' + have + '|').indexOf('|' + wanted + '|') < 0) return false;
      } else if (have !== wanted) {
        return false;
      }
    }
    return true;
  }

  function apply() {
    var words = text.value.toLowerCase().split(/\s+/).filter(Boolean);
    var count = 0;
    rows.forEach(function (row) {
      var ok = matches(row, words);
      row.hidden = !ok;
      if (ok) count++;
    });
    shown.textContent = String(count);
  }

  function picked() {
    return Array.prototype.slice.call(document.querySelectorAll('input.pick:checked'))
        .map(function (box) { return box.getAttribute('data-name'); });
  }

  function updateCompare() {
    var n = picked().length;
    compare.disabled = n < 2 || n > 4;
    compare.textContent = n ? 'Compare ' + n + ' selected' : 'Compare selected';
  }

  text.addEventListener('input', apply);
  facets.forEach(function (facet) { facet.addEventListener('change', apply); });
  document.addEventListener('change', function (event) {
    if (event.target.classList && event.target.classList.contains('pick')) updateCompare();
  });
  compare.addEventListener('click', function () {
    var names = picked();
    if (names.length < 2 || names.length > 4) return;
    location.href = 'compare.html#items=' + names.map(encodeURIComponent).join(',');
  });
  apply();
  updateCompare();
})();
)js";

const char kCompareJs[] = R"js((function () {
  'use strict';
  var index = window.CHIPDB_INDEX || { items: [] };
  window.CHIPDB_ITEMS = window.CHIPDB_ITEMS || {};
  var byName = {};
  index.items.forEach(function (item) { byName[item.name] = item; });
  var pickers = Array.prototype.slice.call(document.querySelectorAll('select.pick'));
  var status = document.getElementById('status');
  var table = document.getElementById('answers');
  var only = document.getElementById('only');

  pickers.forEach(function (picker) {
    var none = document.createElement('option');
    none.value = '';
    none.textContent = '(none)';
    picker.appendChild(none);
    index.items.forEach(function (item) {
      var option = document.createElement('option');
      option.value = item.name;
      option.textContent = item.name;
      picker.appendChild(option);
    });
  });

  function chosen() {
    var match = /^#items=(.*)$/.exec(location.hash);
    if (!match) return [];
    var names = [];
    match[1].split(',').forEach(function (part) {
      var name;
      try { name = decodeURIComponent(part); } catch (e) { return; }
      if (Object.prototype.hasOwnProperty.call(byName, name) && names.indexOf(name) < 0) {
        names.push(name);
      }
    });
    return names.slice(0, 4);
  }

  function load(names, done) {
    var pending = names.filter(function (name) {
      return !Object.prototype.hasOwnProperty.call(window.CHIPDB_ITEMS, name);
    });
    if (!pending.length) { done(); return; }
    var left = pending.length;
    pending.forEach(function (name) {
      var script = document.createElement('script');
      script.src = byName[name].data;
      script.onload = script.onerror = function () { if (--left === 0) done(); };
      document.head.appendChild(script);
    });
  }

  function render(names) {
    var maps = names.map(function (name) {
      var values = {};
      (window.CHIPDB_ITEMS[name] || []).forEach(function (pair) { values[pair[0]] = pair[1]; });
      return values;
    });
    var paths = [], seen = {};
    names.forEach(function (name) {
      (window.CHIPDB_ITEMS[name] || []).forEach(function (pair) {
        if (!seen[pair[0]]) { seen[pair[0]] = true; paths.push(pair[0]); }
      });
    });
    table.textContent = '';
    var head = table.createTHead().insertRow();
    var corner = document.createElement('th');
    corner.textContent = 'Answer';
    head.appendChild(corner);
    names.forEach(function (name) {
      var th = document.createElement('th');
      var link = document.createElement('a');
      link.href = byName[name].page;
      link.textContent = name;
      th.appendChild(link);
      head.appendChild(th);
    });
    var body = table.createTBody();
    var differing = 0;
    paths.forEach(function (path) {
      var row = body.insertRow();
      row.setAttribute('data-path', path);
      var label = document.createElement('th');
      label.textContent = path;
      label.className = 'mono';
      row.appendChild(label);
      var values = maps.map(function (map) {
        return Object.prototype.hasOwnProperty.call(map, path) ? map[path] : '\u2014';
      });
      var differs = values.some(function (value) { return value !== values[0]; });
      if (differs) { row.className = 'differs'; differing++; }
      values.forEach(function (value, i) {
        var cell = row.insertCell();
        cell.textContent = value;
        cell.className = 'mono' + (differs && i > 0 && value !== values[0] ? ' changed' : '');
      });
    });
    status.textContent = differing + ' of ' + paths.length + ' answers differ.';
  }

  function show() {
    var names = chosen();
    pickers.forEach(function (picker, i) { picker.value = names[i] || ''; });
    if (names.length < 2) {
      table.textContent = '';
      status.textContent = 'Pick two to four chip items.';
      return;
    }
    status.textContent = 'Loading\u2026';
    load(names, function () { render(names); });
  }

  document.getElementById('go').addEventListener('click', function () {
    var names = [];
    pickers.forEach(function (picker) {
      if (picker.value && names.indexOf(picker.value) < 0) names.push(picker.value);
    });
    location.hash = 'items=' + names.map(encodeURIComponent).join(',');
  });
  only.addEventListener('change', function () {
    table.classList.toggle('only-differences', only.checked);
  });
  window.addEventListener('hashchange', show);
  show();
})();
)js";

}  // namespace chipdb
