// How long a test may take: the suites' one patience setting (TESSALIND_TEST_PATIENCE, a multiplier,
// default 1) stretches budgets written to hold with three busy threads per core.
const patience = (() => {
  const n = Number(globalThis.process?.env?.TESSALIND_TEST_PATIENCE);
  return Number.isFinite(n) && n > 0 ? n : 1;
})();

export const budget = (ms: number): number => Math.round(ms * patience);
