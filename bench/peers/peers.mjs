// The peer queries: DuckDB (one thread) and SQLite (in-process, in memory) run the same work as
// our benchmarks on the tables that dozo_peer_data wrote. Loading the tables is not timed; each
// query's run() returns its wall time in milliseconds.
import { createReadStream, existsSync, rmSync, mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { tmpdir } from 'node:os';
import { createInterface } from 'node:readline';
import { performance } from 'node:perf_hooks';
import { DuckDBInstance } from '@duckdb/node-api';
import Database from 'better-sqlite3';

const kWriterTexts = 10;
const kWriterInts = 4;
const kWriterFloats = 3;
const kWriterDates = 3;

// Every line of a CSV file without quoting (our tables have none), header skipped.
async function eachCsvLine(path, onFields) {
  const lines = createInterface({ input: createReadStream(path), crlfDelay: Infinity });
  let first = true;
  for await (const line of lines) {
    if (first) {
      first = false;
      continue;
    }
    if (line.length) onFields(line.split(','));
  }
}

// The writer's rows in columns: texts and date texts interned (they repeat), numbers in typed
// arrays, so that the timed insert reads them from memory as our benchmark does.
async function loadWriterRows(path) {
  const intern = new Map();
  const id = (s) => {
    let v = intern.get(s);
    if (v === undefined) intern.set(s, (v = s));
    return v;
  };
  const texts = [];
  let ints = [];
  let floats = [];
  await eachCsvLine(path, (f) => {
    const row = [];
    for (let c = 0; c < kWriterTexts; ++c) row.push(id(f[c]));
    for (let c = 0; c < kWriterDates; ++c) row.push(id(f[kWriterTexts + kWriterInts + kWriterFloats + c]));
    texts.push(row);
    for (let c = 0; c < kWriterInts; ++c) ints.push(Number(f[kWriterTexts + c]));
    for (let c = 0; c < kWriterFloats; ++c) floats.push(Number(f[kWriterTexts + kWriterInts + c]));
  });
  return { texts, ints: Int32Array.from(ints), floats: Float64Array.from(floats), rows: texts.length };
}

function sqliteInsert(rows, file) {
  rmSync(file, { force: true });
  const t0 = performance.now();
  const db = new Database(file);
  const cols = [];
  for (let c = 0; c < 20; ++c) cols.push('c' + c);
  db.exec(`CREATE TABLE v(${cols.join(',')})`);
  const st = db.prepare(`INSERT INTO v VALUES(${cols.map(() => '?').join(',')})`);
  const values = new Array(20);
  const all = db.transaction(() => {
    for (let r = 0; r < rows.rows; ++r) {
      const t = rows.texts[r];
      let c = 0;
      for (let k = 0; k < kWriterTexts; ++k) values[c++] = t[k];
      for (let k = 0; k < kWriterInts; ++k) values[c++] = rows.ints[r * kWriterInts + k];
      for (let k = 0; k < kWriterFloats; ++k) values[c++] = rows.floats[r * kWriterFloats + k];
      for (let k = 0; k < kWriterDates; ++k) values[c++] = t[kWriterTexts + k];
      st.run(values);
    }
  });
  all();
  db.close();
  const ms = performance.now() - t0;
  rmSync(file, { force: true });
  return ms;
}

// The queries, by id. Each engine gets the same SQL where it has the feature; filters count the
// rows they accept, sorts materialise the sorted table, grouping returns its groups.
const kQueries = [
  { id: 'first40', sql: 'SELECT * FROM dbgrid LIMIT 40', note: 'first 40 rows of a table' },
  { id: 'contains', sql: "SELECT count(*) FROM roads WHERE T LIKE '%ab%'", note: "contains filter: T contains 'ab'" },
  { id: 'formula', sql: 'SELECT count(*) FROM roads WHERE A + B * 2 > C', note: 'filter A + B * 2 > C' },
  { id: 'null-filter', sql: 'SELECT count(*) FROM roads WHERE N > 0', note: 'filter on a 100 %-null column' },
  { id: 'nonnull-filter', sql: 'SELECT count(*) FROM roads WHERE X > 0', note: 'the same filter on a 0 %-null column' },
  { id: 'sort-number', sql: 'CREATE TEMP TABLE sorted AS SELECT * FROM roads ORDER BY X', after: 'DROP TABLE sorted', note: 'ORDER BY a number' },
  { id: 'sort-text', sql: 'CREATE TEMP TABLE sorted AS SELECT * FROM roads ORDER BY T', after: 'DROP TABLE sorted', note: 'ORDER BY a text' },
  { id: 'group-20-ints', sql: 'SELECT G20, count(*), sum(X) FROM roads GROUP BY G20 ORDER BY G20', note: 'GROUP BY 20 int values' },
  { id: 'group-6-texts', sql: 'SELECT G6, count(*), sum(X) FROM roads GROUP BY G6 ORDER BY G6', note: 'GROUP BY 6 texts' },
  { id: 'group-1-level', sql: 'SELECT A, count(*) FROM dbgrid GROUP BY A ORDER BY A', note: 'grouping by one column of 10 values' },
  { id: 'group-2-levels', sql: 'SELECT A, B, count(*) FROM dbgrid GROUP BY A, B ORDER BY A, B', note: 'grouping by two columns' },
  { id: 'group-3-levels', sql: 'SELECT A, B, C, count(*) FROM dbgrid GROUP BY A, B, C ORDER BY A, B, C', note: 'grouping by three columns' },
  {
    id: 'pivot-subtotals',
    duckdb: 'SELECT R, C, sum(Amount), count(*) FROM crosstab GROUP BY GROUPING SETS ((R, C), (R), (C), ())',
    sqlite:
      'SELECT R, C, sum(Amount), count(*) FROM crosstab GROUP BY R, C UNION ALL SELECT R, NULL, sum(Amount), count(*) FROM crosstab GROUP BY R ' +
      'UNION ALL SELECT NULL, C, sum(Amount), count(*) FROM crosstab GROUP BY C UNION ALL SELECT NULL, NULL, sum(Amount), count(*) FROM crosstab',
    note: 'cross-tab 50 x 20 with sum and count, row and column subtotals and grand total (grouping sets)',
  },
];

const kTables = [
  { name: 'dbgrid', cols: 'A INTEGER, B INTEGER, C INTEGER, V INTEGER' },
  { name: 'crosstab', cols: 'R INTEGER, C INTEGER, Amount DOUBLE' },
  { name: 'roads', cols: 'A INTEGER, B INTEGER, C INTEGER, X DOUBLE, T VARCHAR, G20 INTEGER, G6 VARCHAR, N INTEGER' },
];

const duckTypes = (cols) =>
  '{' +
  cols
    .split(',')
    .map((c) => c.trim().split(' '))
    .map(([n, t]) => `'${n}': '${t}'`)
    .join(', ') +
  '}';

export async function openPeers(folder) {
  for (const t of [...kTables.map((t) => t.name), 'writer'])
    if (!existsSync(join(folder, `${t}.csv`))) throw new Error(`${join(folder, t + '.csv')} is missing: run dozo_peer_data first`);
  const scratch = mkdtempSync(join(tmpdir(), 'dozo-peers-'));

  const duck = await DuckDBInstance.create(':memory:', { threads: '1' });
  const dc = await duck.connect();
  for (const t of kTables)
    await dc.run(`CREATE TABLE ${t.name} AS SELECT * FROM read_csv('${join(folder, t.name + '.csv')}', header = true, columns = ${duckTypes(t.cols)})`);
  await dc.run(
    `CREATE TABLE writer AS SELECT * FROM read_csv('${join(folder, 'writer.csv')}', header = true, ` +
      `types = {'D0': 'DATE', 'D1': 'TIMESTAMP', 'D2': 'TIMESTAMP'})`,
  );

  const sq = new Database(':memory:');
  for (const t of kTables) {
    sq.exec(`CREATE TABLE ${t.name}(${t.cols.replace(/VARCHAR/g, 'TEXT').replace(/DOUBLE/g, 'REAL')})`);
    const n = t.cols.split(',').length;
    const ins = sq.prepare(`INSERT INTO ${t.name} VALUES(${new Array(n).fill('?').join(',')})`);
    const types = t.cols.split(',').map((c) => c.trim().split(' ')[1]);
    const rows = [];
    await eachCsvLine(join(folder, t.name + '.csv'), (f) =>
      rows.push(f.map((v, i) => (v === '' ? null : types[i] === 'VARCHAR' ? v : Number(v)))),
    );
    sq.transaction(() => rows.forEach((r) => ins.run(r)))();
  }
  const writerRows = await loadWriterRows(join(folder, 'writer.csv'));

  const peers = [];
  for (const q of kQueries) {
    const duckSql = q.duckdb ?? q.sql;
    const liteSql = q.sqlite ?? q.sql;
    peers.push({
      id: `duckdb:${q.id}`,
      note: q.note,
      run: async () => {
        const t0 = performance.now();
        await dc.runAndReadAll(duckSql);
        const ms = performance.now() - t0;
        if (q.after) await dc.run(q.after);
        return ms;
      },
    });
    const st = liteSql.startsWith('CREATE') ? null : sq.prepare(liteSql);
    peers.push({
      id: `sqlite:${q.id}`,
      note: q.note,
      run: async () => {
        const t0 = performance.now();
        if (st) st.raw().all();
        else sq.exec(liteSql);
        const ms = performance.now() - t0;
        if (q.after) sq.exec(q.after);
        return ms;
      },
    });
  }
  peers.push({
    id: 'sqlite:insert',
    note: `insert of the writer's ${writerRows.rows} x 20 rows into a file database in one transaction`,
    run: async () => sqliteInsert(writerRows, join(scratch, 'insert.sqlite')),
  });
  peers.push({
    id: 'duckdb:parquet',
    note: "Parquet write of the writer's table",
    run: async () => {
      const file = join(scratch, 'writer.parquet');
      rmSync(file, { force: true });
      const t0 = performance.now();
      await dc.run(`COPY writer TO '${file}' (FORMAT parquet)`);
      const ms = performance.now() - t0;
      rmSync(file, { force: true });
      return ms;
    },
  });

  return {
    peers,
    close: () => {
      sq.close();
      dc.closeSync?.();
      rmSync(scratch, { recursive: true, force: true });
    },
  };
}
