// Raised whenever the window's project changes (opened, rebound, closed), so
// that a read of the folder that was under way cannot put its rows into the
// project bound after it.
let epoch = 0;

export function nextProjectEpoch(): number {
  epoch += 1;
  return epoch;
}

export function currentProjectEpoch(): number {
  return epoch;
}
