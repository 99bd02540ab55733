#include "livepage.h"

const std::string& LivePage() {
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
#status { margin-top: 1rem; padding: .75rem 1rem; border-radius: .5rem; background: #e6f4ea; color: #1e6b34; }
#status.bad { background: #fde8e8; color: #c81e1e; }
#status.off { background: #eee; color: #555; }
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
<script>
"use strict";
function fixed(v) { return v === null || v === undefined ? "\u2013" : v.toFixed(1); }
function showChannel(id, c, live) {
  const card = document.getElementById(id);
  card.querySelector(".rate").textContent = live ? fixed(c.rate) : "\u2013";
  card.querySelector(".sigma").textContent = live ? "\u00b1 " + fixed(c.sigma) + " cps (1\u03c3)" : "\u00a0";
  card.classList.toggle("alarm", live && c.alarm);
}
function show(s) {
  const live = s.connected && s.rates;
  showChannel("a", s.a, live);
  showChannel("b", s.b, live);
  document.querySelector("#input .rate").textContent = live ? fixed(s.input) : "\u2013";
  document.getElementById("device").textContent = s.device
    ? "SN " + s.device.serial + " \u00b7 firmware " + s.device.firmware + " \u00b7 " + s.device.detector : "\u00a0";
  const status = document.getElementById("status");
  const known = s.connected && s.status !== null;
  status.className = !known ? "off" : (s.flags.length ? "bad" : "");
  status.textContent = !s.connected ? "Device not connected" : !known ? "Connected, waiting for live data\u2026" :
    (s.flags.length ? "Device status: " + s.flags.join(", ").replace(/_/g, " ") : "Device status: OK");
}
async function refresh() {
  try {
    const response = await fetch("state.json", {cache: "no-store"});
    if (response.ok) show(await response.json());
  } catch (e) {
    const status = document.getElementById("status");
    status.className = "off";
    status.textContent = "No answer from the monitor";
  }
}
refresh();
setInterval(refresh, 1000);
</script>
</body>
</html>
)PAGE";
    return page;
}
