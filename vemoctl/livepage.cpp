/*
 * Holds the monitoring web page as one string, built on first use. The page's script polls
 * state.json every second with a three-second timeout and redraws after each try. It loads
 * history.json at start, every minute, and again when the monitor answers after a silence, merging
 * that history with the points it already holds. The rate cards, status bar and chart come only
 * from the latest answer: with no answer, a disconnected device or stale data, the rates are
 * blanked and the chart names the reason. The chart spans ten minutes on the monitor's clock,
 * which it tracks through a skew.
 */
#include "livepage.h"

// Everything the page needs is in it: a lab network often has no way out, so
// no script, style or font is fetched from anywhere else. The chart is drawn
// on a canvas by the page's own script.
const std::string& LivePage() {
    // The function-local static is built on the first call, once even if threads call at the same
    // time, and the same string is returned after that. In the page, the chart goes logarithmic
    // when its largest positive value is over 20 times its smallest: rates 2 and 100 give decade
    // lines at 1, 10 and 100. Otherwise the top is the maximum times 1.1, stepped by 1, 2 or 5
    // times a power of ten: a maximum of 37 gives a top of 40.7, a step of 20 and lines at 0, 20,
    // 40 and 60.
    static const std::string page = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Vemo live</title>
<style>
body { font-family: system-ui, sans-serif; margin: 0; padding: 1rem; background: #f4f5f7; color: #1d2330; }
h1 { font-size: 1.2rem; margin: 0 0 .25rem; }
#device { color: #555; font-size: .9rem; margin-bottom: 1rem; }
.channels { display: flex; flex-wrap: wrap; gap: 1rem; }
.card { flex: 1 1 14rem; background: #fff; border-radius: .5rem; padding: 1rem; box-shadow: 0 1px 3px #0002; }
.card h2 { font-size: 1rem; margin: 0 0 .5rem; color: #555; }
.rate { font-size: 2.4rem; font-variant-numeric: tabular-nums; }
.unit { font-size: 1rem; color: #555; }
.sigma { color: #555; }
.card.alarm { background: #fde8e8; border: 2px solid #c81e1e; }
.alarmword { display: none; color: #c81e1e; font-weight: bold; }
.card.alarm .alarmword { display: inline; }
#a h2::before, #b h2::before { content: ""; display: inline-block; width: .8rem; height: .8rem;
  border-radius: .2rem; margin-right: .4rem; vertical-align: -.05rem; }
#a h2::before { background: #1f5fbf; }
#b h2::before { background: #d9730d; }
#status { margin-top: 1rem; padding: .75rem 1rem; border-radius: .5rem; background: #e6f4ea; color: #1e6b34; }
#status.bad { background: #fde8e8; color: #c81e1e; }
#status.off { background: #eee; color: #555; }
#status.stale { background: #fff4d6; color: #7a5200; font-weight: bold; }
.chartcard { margin-top: 1rem; background: #fff; border-radius: .5rem; padding: 1rem; box-shadow: 0 1px 3px #0002; }
.chartcard h2 { font-size: 1rem; margin: 0 0 .5rem; color: #555; }
#chart { display: block; width: 100%; height: 240px; }
</style>
</head>
<body>
<h1>Vemo live</h1>
<div id="device">&nbsp;</div>
<div class="channels">
  <div class="card" id="a"><h2>Channel A <span class="alarmword">ALARM</span></h2>
    <div><span class="rate">&ndash;</span> <span class="unit">cps</span></div><div class="sigma">&nbsp;</div></div>
  <div class="card" id="b"><h2>Channel B <span class="alarmword">ALARM</span></h2>
    <div><span class="rate">&ndash;</span> <span class="unit">cps</span></div><div class="sigma">&nbsp;</div></div>
  <div class="card" id="input"><h2>Input</h2>
    <div><span class="rate">&ndash;</span> <span class="unit">cps</span></div></div>
</div>
<div id="status" class="off">Waiting for the device&hellip;</div>
<div class="chartcard"><h2>Last ten minutes</h2><canvas id="chart"></canvas></div>
<script>
"use strict";
const SPAN = 600;          // seconds the chart shows
const GAP = 2.5;           // seconds between points that the line does not bridge
const COLOURS = {a: "#1f5fbf", b: "#d9730d"};
let points = [];           // [time, rate A, rate B], oldest first
let levels = {a: null, b: null};
let skew = 0;              // the monitor's clock less this browser's, seconds
let lastAnswer = null;     // when the monitor last answered (this browser's clock)
let noData = null;         // the text the chart shows when nothing current is known

function fixed(v) { return v === null || v === undefined ? "\u2013" : v.toFixed(1); }
function now() { return Date.now() / 1000 + skew; }
function clock(seconds) {
  const t = new Date(seconds * 1000);
  const text = t.toLocaleTimeString([], {hour: "2-digit", minute: "2-digit", second: "2-digit", hour12: false});
  return new Date().toDateString() === t.toDateString() ? text : t.toLocaleDateString() + " " + text;
}
function showChannel(id, c, live) {
  const card = document.getElementById(id);
  card.querySelector(".rate").textContent = live ? fixed(c.rate) : "\u2013";
  card.querySelector(".sigma").textContent = live ? "\u00b1 " + fixed(c.sigma) + " cps (1\u03c3)" : "\u00a0";
  card.classList.toggle("alarm", live && c.alarm);
}
// Nothing of before stays on the screen as if it were current.
function clearRates() {
  showChannel("a", null, false);
  showChannel("b", null, false);
  document.querySelector("#input .rate").textContent = "\u2013";
}
function setStatus(className, text) {
  const status = document.getElementById("status");
  status.className = className;
  status.textContent = text;
}
function show(s) {
  const live = s.connected && s.rates;
  if (live) {
    showChannel("a", s.a, true);
    showChannel("b", s.b, true);
    document.querySelector("#input .rate").textContent = fixed(s.input);
  } else {
    clearRates();
  }
  levels = {a: s.a.level, b: s.b.level};
  document.getElementById("device").textContent = s.device
    ? "SN " + s.device.serial + " \u00b7 firmware " + s.device.firmware + " \u00b7 " + s.device.detector : "\u00a0";
  noData = null;
  if (!s.connected) {
    setStatus("off", "Device not connected" + (s.lastRecord ? " \u2013 no data since " + clock(s.lastRecord) : ""));
    noData = s.lastRecord ? "no data since " + clock(s.lastRecord) : "no data";
  } else if (!s.live) {
    noData = s.lastRecord ? "no data since " + clock(s.lastRecord) : "no data since the connect";
    setStatus("stale", "Device connected, but " + noData);
  } else if (s.status === null) {
    setStatus("off", "Connected, waiting for live data\u2026");
  } else {
    setStatus(s.flags.length ? "bad" : "",
      s.flags.length ? "Device status: " + s.flags.join(", ").replace(/_/g, " ") : "Device status: OK");
  }
  if (live && s.ratesTime !== null) {
    skew = s.ratesTime - Date.now() / 1000;
    if (!points.length || s.ratesTime > points[points.length - 1][0])
      points.push([s.ratesTime, s.a.rate, s.b.rate]);
  }
}
function noAnswer() {
  clearRates();
  const since = lastAnswer === null ? "" : " since " + clock(lastAnswer / 1000 + skew);
  setStatus("off", "No answer from the monitor" + since);
  noData = "no answer from the monitor" + since;
}
async function loadHistory() {
  try {
    const response = await fetch("history.json", {cache: "no-store"});
    if (response.ok) {
      const kept = (await response.json()).points;
      const last = kept.length ? kept[kept.length - 1][0] : 0;
      points = kept.concat(points.filter(p => p[0] > last));
    }
  } catch (e) { /* the next refresh says so */ }
}
let answeredBefore = true;
// A monitor that hangs answers nothing at all: after this long its silence
// counts as no answer, so that nothing of before stays on the screen.
const ANSWER_WITHIN = 3000;
async function refresh() {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), ANSWER_WITHIN);
  try {
    const response = await fetch("state.json", {cache: "no-store", signal: abort.signal});
    if (!response.ok) throw new Error(response.status);
    const state = await response.json();
    lastAnswer = Date.now();
    if (!answeredBefore) loadHistory();
    answeredBefore = true;
    show(state);
  } catch (e) {
    answeredBefore = false;
    noAnswer();
  } finally {
    clearTimeout(timer);
  }
  draw();
}

// A tick step of 1, 2 or 5 times a power of ten giving about `count` ticks.
function step(range, count) {
  const raw = range / count, power = Math.pow(10, Math.floor(Math.log10(raw)));
  return [1, 2, 5, 10].map(m => m * power).find(s => s >= raw);
}
function draw() {
  const canvas = document.getElementById("chart");
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth, height = canvas.clientHeight;
  canvas.width = width * ratio;
  canvas.height = height * ratio;
  const g = canvas.getContext("2d");
  g.scale(ratio, ratio);
  g.font = "12px system-ui, sans-serif";
  const right = now(), left = right - SPAN;
  points = points.filter(p => p[0] >= left - GAP);
  const values = [];
  for (const p of points) values.push(p[1], p[2]);
  for (const id of ["a", "b"]) if (levels[id] !== null) values.push(levels[id]);
  const positive = values.filter(v => v > 0);
  const low = positive.length ? Math.min(...positive) : 1, high = positive.length ? Math.max(...positive) : 10;
  // Two channels of very different rates each stay readable on a log scale.
  const log = high / low > 20;
  const box = {x: 56, y: 10, w: width - 66, h: height - 34};
  let y, ticks = [];
  if (log) {
    const bottom = Math.floor(Math.log10(low)), top = Math.max(bottom + 1, Math.ceil(Math.log10(high)));
    y = v => box.y + box.h * (1 - (Math.log10(Math.max(v, Math.pow(10, bottom))) - bottom) / (top - bottom));
    for (let e = bottom; e <= top; ++e) ticks.push(Math.pow(10, e));
  } else {
    const top = Math.max(...values, 1) * 1.1, s = step(top, 4);
    const axisTop = Math.ceil(top / s) * s;
    y = v => box.y + box.h * (1 - Math.max(v, 0) / axisTop);
    for (let v = 0; v <= axisTop + s / 2; v += s) ticks.push(v);
  }
  const x = t => box.x + box.w * (t - left) / SPAN;
  g.clearRect(0, 0, width, height);
  g.strokeStyle = "#ddd";
  g.fillStyle = "#555";
  g.lineWidth = 1;
  g.textAlign = "right";
  g.textBaseline = "middle";
  for (const v of ticks) {
    g.beginPath(); g.moveTo(box.x, y(v)); g.lineTo(box.x + box.w, y(v)); g.stroke();
    g.fillText(v >= 1e6 ? v.toExponential(0) : String(+v.toPrecision(6)), box.x - 6, y(v));
  }
  g.textAlign = "center";
  g.textBaseline = "top";
  for (let m = 10; m >= 0; m -= 2) {
    const t = right - m * 60;
    g.beginPath(); g.moveTo(x(t), box.y); g.lineTo(x(t), box.y + box.h); g.stroke();
    g.fillText(m === 0 ? "now" : "\u2212" + m + " min", Math.min(x(t), box.x + box.w - 12), box.y + box.h + 6);
  }
  g.save();
  g.translate(12, box.y + box.h / 2);
  g.rotate(-Math.PI / 2);
  g.fillText(log ? "cps (log)" : "cps", 0, -6);
  g.restore();
  g.save();
  g.beginPath(); g.rect(box.x, box.y, box.w, box.h); g.clip();
  ["a", "b"].forEach((id, i) => {
    g.strokeStyle = COLOURS[id];
    g.lineWidth = 1.5;
    g.setLineDash([]);
    g.beginPath();
    let before = null;
    for (const p of points) {
      if (before === null || p[0] - before > GAP) g.moveTo(x(p[0]), y(p[i + 1]));
      else g.lineTo(x(p[0]), y(p[i + 1]));
      before = p[0];
    }
    g.stroke();
    if (levels[id] !== null) {
      g.setLineDash([6, 4]);
      g.beginPath(); g.moveTo(box.x, y(levels[id])); g.lineTo(box.x + box.w, y(levels[id])); g.stroke();
      g.setLineDash([]);
      g.fillStyle = COLOURS[id];
      g.textAlign = "left";
      g.textBaseline = "bottom";
      g.fillText("alarm " + id.toUpperCase() + " " + levels[id], box.x + 4, y(levels[id]) - 2);
    }
  });
  g.restore();
  if (noData) {
    g.font = "bold 15px system-ui, sans-serif";
    const w = g.measureText(noData).width + 24;
    g.fillStyle = "#fff4d6ee";
    g.fillRect(box.x + box.w - w - 8, box.y + 8, w, 28);
    g.fillStyle = "#7a5200";
    g.textAlign = "left";
    g.textBaseline = "middle";
    g.fillText(noData, box.x + box.w - w + 4, box.y + 22);
  }
}
loadHistory().then(refresh);
setInterval(refresh, 1000);
setInterval(loadHistory, 60000);
window.addEventListener("resize", draw);
</script>
</body>
</html>
)PAGE";
    // Points join the chart only from live answers whose rates time is later than the last point,
    // so a repeated answer adds nothing. The skew set from that time puts the chart's right edge
    // on the monitor's clock. history.json replaces everything up to its own last point: history
    // ending at 1000 s with held points at 995 and 1003 leaves the history plus 1003. Points more
    // than 2.5 s apart are not joined by the line, and points older than ten minutes plus that gap
    // are dropped at each draw.
    return page;
}
