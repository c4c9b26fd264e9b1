import { Activity, CheckCircle2, Clock, Link2, TrendingUp, Zap, type LucideIcon } from "lucide-react";
import type { PresetAccent, PresetIcon } from "./config";

export const PRESET_ICONS: Record<PresetIcon, LucideIcon> = {
  zap: Zap,
  trending: TrendingUp,
  activity: Activity,
  clock: Clock,
  check: CheckCircle2,
  link: Link2,
};

export interface PresetAccentStyle {
  /** The card at rest. */
  card: string;
  /** The chosen card: stronger border and background, a ring. */
  selected: string;
  /** The bar along the chosen card's bottom edge. */
  bar: string;
  icon: string;
  /** The badge naming the chosen type, and the tinted panels and notes. */
  badge: string;
  panel: string;
}

// Written out in full so the style sheet's scanner finds every class.
export const PRESET_ACCENT_STYLES: Record<PresetAccent, PresetAccentStyle> = {
  amber: {
    card: "border-amber-500/30 bg-amber-500/5 focus-visible:ring-amber-500",
    selected: "border-amber-500 bg-amber-500/15 ring-2 ring-amber-500/40",
    bar: "bg-amber-500",
    icon: "text-amber-500",
    badge: "border-amber-500/40 bg-amber-500/15 text-amber-600 dark:text-amber-400",
    panel: "border-amber-500/30 bg-amber-500/5",
  },
  rose: {
    card: "border-rose-500/30 bg-rose-500/5 focus-visible:ring-rose-500",
    selected: "border-rose-500 bg-rose-500/15 ring-2 ring-rose-500/40",
    bar: "bg-rose-500",
    icon: "text-rose-500",
    badge: "border-rose-500/40 bg-rose-500/15 text-rose-600 dark:text-rose-400",
    panel: "border-rose-500/30 bg-rose-500/5",
  },
  violet: {
    card: "border-violet-500/30 bg-violet-500/5 focus-visible:ring-violet-500",
    selected: "border-violet-500 bg-violet-500/15 ring-2 ring-violet-500/40",
    bar: "bg-violet-500",
    icon: "text-violet-500",
    badge: "border-violet-500/40 bg-violet-500/15 text-violet-600 dark:text-violet-400",
    panel: "border-violet-500/30 bg-violet-500/5",
  },
  sky: {
    card: "border-sky-500/30 bg-sky-500/5 focus-visible:ring-sky-500",
    selected: "border-sky-500 bg-sky-500/15 ring-2 ring-sky-500/40",
    bar: "bg-sky-500",
    icon: "text-sky-500",
    badge: "border-sky-500/40 bg-sky-500/15 text-sky-600 dark:text-sky-400",
    panel: "border-sky-500/30 bg-sky-500/5",
  },
  emerald: {
    card: "border-emerald-500/30 bg-emerald-500/5 focus-visible:ring-emerald-500",
    selected: "border-emerald-500 bg-emerald-500/15 ring-2 ring-emerald-500/40",
    bar: "bg-emerald-500",
    icon: "text-emerald-500",
    badge: "border-emerald-500/40 bg-emerald-500/15 text-emerald-600 dark:text-emerald-400",
    panel: "border-emerald-500/30 bg-emerald-500/5",
  },
  cyan: {
    card: "border-cyan-500/30 bg-cyan-500/5 focus-visible:ring-cyan-500",
    selected: "border-cyan-500 bg-cyan-500/15 ring-2 ring-cyan-500/40",
    bar: "bg-cyan-500",
    icon: "text-cyan-500",
    badge: "border-cyan-500/40 bg-cyan-500/15 text-cyan-600 dark:text-cyan-400",
    panel: "border-cyan-500/30 bg-cyan-500/5",
  },
};
