#!/usr/bin/env node
// Runs our Release benchmarks and the peer queries in interleaved rounds on the same data and
// prints each of our cases beside its peers with the ratio ours / peer, taken within each round,
// and the median over the rounds.
//
//   node bench/peers/run-ratios.mjs [--build DIR] [--rows N] [--rounds R] [--data DIR] [--only TEXT]
//
// --build: the Release benchmark build (default build/bench of the source tree); it must hold
//          bench/peers/dozo_peer_data and the benchmark binaries of pairs.mjs.
// --rows:  rows of every table and benchmark (default 1,000,000).
// --data:  folder of the exported tables (default a temporary one); written once, kept when given.
// --only:  pairs whose case or peer id contains TEXT (several texts: separated by commas).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { tmpdir } from 'node:os';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
for (const pkg of ['@duckdb/node-api', 'better-sqlite3'])
  if (!existsSync(join(here, 'node_modules', pkg))) {
    console.error(`run-ratios: the package ${pkg} is not installed: run "npm ci" in ${here}`);
    process.exit(1);
  }
const { openPeers } = await import('./peers.mjs');
const { kPairs } = await import('./pairs.mjs');

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  if (i < 0) return fallback;
  if (i + 1 >= process.argv.length) throw new Error(`--${name} needs a value`);
  return process.argv[i + 1];
}
const build = resolve(option('build', join(here, '..', '..', 'build', 'bench')));
const rows = Number(option('rows', '1000000'));
const rounds = Number(option('rounds', '3'));
const only = option('only', '').split(',').filter(Boolean);
const wanted = (name) => !only.length || only.some((t) => name.includes(t));
if (!Number.isInteger(rows) || rows <= 0) throw new Error(`--rows must be a positive whole number`);
if (!Number.isInteger(rounds) || rounds <= 0) throw new Error(`--rounds must be a positive whole number`);

const pairs = kPairs.filter((p) => [...p.cases, ...p.peers].some(wanted));
for (const p of pairs)
  if (!existsSync(join(build, p.bench))) throw new Error(`${join(build, p.bench)} is missing: build it in the Release benchmark build`);

// The tables, exported once.
const givenData = option('data', '');
const data = givenData ? resolve(givenData) : mkdtempSync(join(tmpdir(), 'dozo-peer-data-'));
const stamp = join(data, 'rows.txt');
if (!existsSync(stamp) || readFileSync(stamp, 'utf8').trim() !== String(rows)) {
  const tool = join(build, 'bench', 'peers', 'dozo_peer_data');
  console.log(`exporting ${rows} rows to ${data}`);
  const r = spawnSync(tool, [data, String(rows)], { stdio: 'inherit' });
  if (r.status !== 0) throw new Error(`${tool} failed`);
  writeFileSync(stamp, `${rows}\n`);
}

console.log('loading the peers (not timed)');
const { peers, close } = await openPeers(data);
const peerById = new Map(peers.map((p) => [p.id, p]));
for (const p of pairs) for (const id of p.peers) if (!peerById.has(id)) throw new Error(`pairs.mjs names the unknown peer ${id}`);

const toMs = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 };
const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// One process per case and round: a case that ran after another in the same process would find
// the heap already grown and its pages touched.
function runOurs(bench, names, rowsEnv) {
  const times = new Map();
  for (const name of names) for (const [n, t] of runOne(bench, name, rowsEnv)) times.set(n, t);
  return times;
}

function runOne(bench, name, rowsEnv) {
  const names = [name];
  const filter = `^${escape(name)}(/|$)`;
  const r = spawnSync(join(build, bench), [`--benchmark_filter=${filter}`, '--benchmark_format=json'], {
    env: { ...process.env, [rowsEnv]: String(rows), QT_QPA_PLATFORM: process.env.QT_QPA_PLATFORM ?? 'offscreen' },
    encoding: 'utf8',
    maxBuffer: 1 << 26,
  });
  if (r.status !== 0) throw new Error(`${bench} failed: ${r.stderr}`);
  const out = JSON.parse(r.stdout.slice(r.stdout.indexOf('{')));
  const times = new Map();
  for (const b of out.benchmarks) {
    const name = names.find((n) => b.name === n || b.name.startsWith(n + '/'));
    if (name && !times.has(name)) times.set(name, { ms: b.real_time * toMs[b.time_unit], counters: b });
  }
  return times;
}

const samples = new Map();  // name -> [ms per round]
const add = (name, ms) => (samples.get(name) ?? samples.set(name, []).get(name)).push(ms);
const ratios = new Map();  // "case | peer" -> [ratio per round]
const addRatio = (key, r) => (ratios.get(key) ?? ratios.set(key, []).get(key)).push(r);
const unpaired = peers.filter((p) => !kPairs.some((q) => q.peers.includes(p.id)) && wanted(p.id));

for (let round = 0; round < rounds; ++round) {
  const peersFirst = round % 2 === 1;  // alternate the order, so that neither side always runs warm
  const peerMs = new Map();
  const runPeers = async () => {
    for (const p of pairs) for (const id of p.peers) if (!peerMs.has(id)) peerMs.set(id, await peerById.get(id).run());
    for (const p of unpaired) peerMs.set(p.id, await p.run());
  };
  if (peersFirst) await runPeers();
  const ours = new Map();
  const byBench = new Map();
  for (const p of pairs) {
    const b = byBench.get(p.bench) ?? byBench.set(p.bench, { rowsEnv: p.rowsEnv, names: new Set() }).get(p.bench);
    for (const n of [...p.cases, ...p.local]) b.names.add(n);
  }
  for (const [bench, b] of byBench) for (const [n, t] of runOurs(bench, [...b.names], b.rowsEnv)) ours.set(n, t);
  if (!peersFirst) await runPeers();

  console.log(`\nround ${round + 1} of ${rounds} (${rows} rows)`);
  for (const p of pairs) {
    for (const c of p.cases) {
      const mine = ours.get(c);
      if (!mine) {
        console.log(`  ${c}: not run (no such case in ${p.bench})`);
        continue;
      }
      add(c, mine.ms);
      const extra = ['peak_MB', 'peak_heap_MB'].filter((k) => k in mine.counters).map((k) => ` ${k}=${mine.counters[k].toFixed(1)}`).join('');
      console.log(`  ${c.padEnd(28)} ${mine.ms.toFixed(1).padStart(10)} ms${extra}`);
      const beside = [
        ...p.local.filter((l) => ours.has(l)).map((l) => [l, ours.get(l).ms]),
        ...p.peers.map((id) => [id, peerMs.get(id)]),
      ];
      for (const [name, ms] of beside) {
        add(name, ms);
        addRatio(`${c} | ${name}`, mine.ms / ms);
        console.log(`    ${name.padEnd(26)} ${ms.toFixed(1).padStart(10)} ms   ratio ${(mine.ms / ms).toFixed(2)}x`);
      }
    }
  }
  for (const p of unpaired) {
    add(p.id, peerMs.get(p.id));
    console.log(`  (no case of ours yet) ${p.id.padEnd(24)} ${peerMs.get(p.id).toFixed(1).padStart(10)} ms   ${p.note}`);
  }
}

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
console.log(`\nmedians over ${rounds} rounds (${rows} rows): ours / peer`);
for (const [key, v] of ratios) {
  const [c, peer] = key.split(' | ');
  console.log(`  ${c.padEnd(28)} ${median(samples.get(c)).toFixed(1).padStart(10)} ms  ${peer.padEnd(26)} ${median(samples.get(peer)).toFixed(1).padStart(10)} ms  ratio ${median(v).toFixed(2)}x`);
}
for (const p of unpaired) console.log(`  ${p.id.padEnd(28)} ${median(samples.get(p.id)).toFixed(1).padStart(10)} ms  (no case of ours yet: ${p.note})`);

close();
if (!givenData) rmSync(data, { recursive: true, force: true });
