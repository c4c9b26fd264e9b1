/** The dot between items of a status line; assistive technology skips it. */
export function DotSeparator() {
  return (
    <span aria-hidden="true" className="select-none text-xs text-muted-foreground/60">
      ·
    </span>
  );
}
