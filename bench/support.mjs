// What the page benchmarks share beyond e2e/support (the serve host, korvane.db,
// chromium and a booted page): the median of their runs.

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
