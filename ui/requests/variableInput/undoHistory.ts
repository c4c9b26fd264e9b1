import { useEffect, useLayoutEffect, useRef } from "react";

export const UNDO_LIMIT = 100;
export const BURST_WINDOW_MS = 400;

export interface InputUndoOptions {
  enabled?: boolean;
  limit?: number;
  burstMs?: number;
}

/**
 * A field's own undo history. Keystrokes closer together than the burst
 * window become one step; a value set from outside becomes a step of its own.
 */
export class InputUndoHistory {
  enabled: boolean;
  private readonly limit: number;
  private readonly burstMs: number;
  private undoList: string[] = [];
  private redoList: string[] = [];
  private last: string;
  private burstStart: string | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private ownChange = false;

  constructor(
    value: string,
    private onChange: (text: string) => void,
    options: InputUndoOptions = {},
  ) {
    this.last = value;
    this.enabled = options.enabled ?? true;
    this.limit = options.limit ?? UNDO_LIMIT;
    this.burstMs = options.burstMs ?? BURST_WINDOW_MS;
  }

  setChangeHandler(onChange: (text: string) => void): void {
    this.onChange = onChange;
  }

  get canUndo(): boolean {
    return this.undoList.length > 0 || (this.burstStart !== null && this.burstStart !== this.last);
  }

  get canRedo(): boolean {
    return this.redoList.length > 0;
  }

  /** A text typed in the field. */
  pushChange(text: string): void {
    if (!this.enabled) {
      this.onChange(text);
      return;
    }
    if (text === this.last) return;
    if (this.burstStart === null) this.burstStart = this.last;
    this.restartTimer();
    this.last = text;
    this.onChange(text);
  }

  /** The value the field now shows; one that did not come from here is an outside change. */
  observe(value: string): void {
    if (value === this.last) {
      this.ownChange = false;
      return;
    }
    if (this.ownChange) {
      this.ownChange = false;
      this.last = value;
      return;
    }
    this.dropBurst();
    this.pushBounded(this.undoList, this.last);
    this.redoList = [];
    this.last = value;
  }

  undo(): boolean {
    if (!this.enabled) return false;
    this.commitBurst();
    return this.step(this.undoList, this.redoList, false);
  }

  redo(): boolean {
    if (!this.enabled) return false;
    this.commitBurst();
    return this.step(this.redoList, this.undoList, true);
  }

  /** Ends the open burst as one step. */
  commitBurst(): void {
    if (this.burstStart === null) return;
    const start = this.burstStart;
    this.dropBurst();
    if (start !== this.last) {
      this.pushBounded(this.undoList, start);
      this.redoList = [];
    }
  }

  dispose(): void {
    this.dropBurst();
  }

  private step(from: string[], to: string[], boundTarget: boolean): boolean {
    const value = from.pop();
    if (value === undefined) return false;
    if (boundTarget) this.pushBounded(to, this.last);
    else to.push(this.last);
    this.last = value;
    this.ownChange = true;
    this.onChange(value);
    return true;
  }

  private pushBounded(list: string[], value: string): void {
    list.push(value);
    if (list.length > this.limit) list.splice(0, list.length - this.limit);
  }

  private restartTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.commitBurst();
    }, this.burstMs);
  }

  private dropBurst(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.burstStart = null;
  }
}

/** One history per mounted field, fed with every value the field is given. */
export function useInputUndoHistory(value: string, onChange: (text: string) => void, enabled = true): InputUndoHistory {
  const history = useRef<InputUndoHistory | null>(null);
  history.current ??= new InputUndoHistory(value, onChange, { enabled });
  const current = history.current;
  current.setChangeHandler(onChange);
  current.enabled = enabled;
  // Noted in the commit itself: an effect left for later would be one more
  // task posted per key.
  useLayoutEffect(() => {
    current.observe(value);
  }, [current, value]);
  useEffect(() => () => current.dispose(), [current]);
  return current;
}
