// Which of our benchmark cases does the same work as which peer query (ids of peers.mjs).
//   bench: the benchmark binary, under the Release build's folder
//   rowsEnv: the variable that sets its row count (the runner sets it to --rows)
//   cases: our cases; each is printed beside its peers, with the ratio ours / peer per round
//   local: peers inside the same benchmark binary (plain loops, SQLite in-process), printed beside
//          the cases of the same pair
// Peer queries that no case names are printed alone, to pair with a case later (see README.md).
export const kPairs = [
  {
    bench: 'bench/writer/bench_writer',
    rowsEnv: 'DOZO_WRITER_BENCH_ROWS',
    cases: ['BM_DozoWriter'],
    local: ['BM_SqliteInsert'],
    peers: ['sqlite:insert', 'duckdb:parquet'],
  },
  { bench: 'bench/dataset/bench_dataset', rowsEnv: 'DOZO_DATASET_BENCH_ROWS', cases: ['BM_ExportDataSet'], local: ['BM_WriterPlainLoop'], peers: [] },
  {
    bench: 'bench/dataset/bench_dataset',
    rowsEnv: 'DOZO_DATASET_BENCH_ROWS',
    cases: ['BM_ExportDataSetToFile'],
    local: ['BM_WriterPlainLoopToFile'],
    peers: [],
  },
  {
    bench: 'bench/views/bench_dbgrid',
    rowsEnv: 'DOZO_DBGRID_BENCH_ROWS',
    cases: ['BM_DBGridFirstScreen/0', 'BM_DBGridFirstScreen/1'],
    local: [],
    peers: ['duckdb:first40', 'sqlite:first40'],
  },
  { bench: 'bench/views/bench_dbgrid', rowsEnv: 'DOZO_DBGRID_BENCH_ROWS', cases: ['BM_DBGridRebuild/1/0'], local: ['BM_SortAndLinearPass/1'], peers: ['duckdb:group-1-level', 'sqlite:group-1-level'] },
  { bench: 'bench/views/bench_dbgrid', rowsEnv: 'DOZO_DBGRID_BENCH_ROWS', cases: ['BM_DBGridRebuild/2/0'], local: ['BM_SortAndLinearPass/2'], peers: ['duckdb:group-2-levels', 'sqlite:group-2-levels'] },
  { bench: 'bench/views/bench_dbgrid', rowsEnv: 'DOZO_DBGRID_BENCH_ROWS', cases: ['BM_DBGridRebuild/3/0'], local: ['BM_SortAndLinearPass/3'], peers: ['duckdb:group-3-levels', 'sqlite:group-3-levels'] },
  {
    bench: 'bench/crosstab/bench_pivot',
    rowsEnv: 'DOZO_PIVOT_BENCH_N',
    cases: ['BM_PivotBottomUp'],
    local: ['BM_PivotPlainHashMap'],
    peers: ['duckdb:pivot-subtotals', 'sqlite:pivot-subtotals'],
  },
];
