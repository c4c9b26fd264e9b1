import { ChevronRight, Play } from "lucide-react";
import { useState, type ReactNode } from "react";
import { httpMethods } from "../../foundation/model";
import { Button, Checkbox, InfoTip, Input, Select, SelectContent, SelectItem, SelectTrigger, SelectValue, cn } from "../../foundation/kit";
import {
  LOAD_TEST_FIELD_HELP,
  LOAD_TEST_PRESETS,
  LOAD_TEST_TYPE_LABELS,
  applyLoadTestPreset,
  firstLoadTestConfigError,
  maxDurationSec,
  type LoadTestConfig,
  type LoadTestPreset,
  type LoadTestType,
  type RampCurve,
} from "./config";
import { PRESET_ACCENT_STYLES, PRESET_ICONS } from "./presetStyles";

export function ApiTestFieldLabel({ label, help }: { label: string; help: string }) {
  return (
    <span className="flex items-center gap-1 text-xs font-medium">
      {label}
      <InfoTip label={`About ${label}`}>{help}</InfoTip>
    </span>
  );
}

export interface ApiTestNumberFieldProps {
  label: string;
  help: string;
  value: number;
  onChange: (value: number) => void;
  min: number;
  /** Read at each edit, so a limit that depends on the test type is the current one. */
  max: number | (() => number);
  disabled?: boolean;
  hint?: string;
}

/** Said under a number field when leaving it brought its value into range. */
export function clampNote(value: number, min: number): string {
  return value === min ? `Raised to ${value}, the least this field takes.` : `Lowered to ${value}, the most this field takes.`;
}

/**
 * A number input that keeps the text as typed. An edit within the range is stored at once; one outside it
 * (on its way to a value within, as "5" on the way to "5000") waits. Leaving the field, which starting the test
 * does, stores its value clamped to the range, an emptied field taking the minimum, and says so when it clamped.
 */
export function ApiTestNumberField({ label, help, value, onChange, min, max, disabled, hint }: ApiTestNumberFieldProps) {
  const [typed, setTyped] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const upper = () => (typeof max === "function" ? max() : max);
  const onInput = (text: string) => {
    setTyped(text);
    setNote(null);
    const number = Number(text);
    if (text.trim() !== "" && Number.isFinite(number) && number >= min && number <= upper()) onChange(number);
  };
  const onLeave = () => {
    if (typed === null) return;
    setTyped(null);
    const number = typed.trim() === "" ? 0 : Number(typed);
    if (!Number.isFinite(number)) return;
    const clamped = Math.min(upper(), Math.max(min, number));
    if (clamped !== number) setNote(clampNote(clamped, min));
    if (clamped !== value) onChange(clamped);
  };
  return (
    <label className="flex flex-col gap-1">
      <ApiTestFieldLabel label={label} help={help} />
      <Input type="number" aria-label={label} value={typed ?? String(value)} disabled={disabled} onChange={(event) => onInput(event.target.value)} onBlur={onLeave} className="h-8" />
      {note ? (
        <span role="status" data-field-note="" className="text-[11px] text-amber-600 dark:text-amber-400">
          {note}
        </span>
      ) : null}
      {hint ? <span className="text-[11px] text-muted-foreground">{hint}</span> : null}
    </label>
  );
}

export interface ApiTestPresetCardsProps {
  presets: readonly LoadTestPreset[];
  selected: LoadTestType;
  onSelect: (id: LoadTestType) => void;
  disabled?: boolean;
}

export function ApiTestPresetCards({ presets, selected, onSelect, disabled }: ApiTestPresetCardsProps) {
  return (
    <div className="grid grid-cols-1 gap-2 sm:grid-cols-2 md:grid-cols-3">
      {presets.map((preset) => {
        const accent = PRESET_ACCENT_STYLES[preset.accent];
        const Icon = PRESET_ICONS[preset.icon];
        const isSelected = preset.id === selected;
        return (
          <div key={preset.id} className="relative">
            <button
              type="button"
              aria-pressed={isSelected}
              data-preset={preset.id}
              disabled={disabled}
              onClick={() => onSelect(preset.id)}
              className={cn(
                "relative flex w-full flex-col items-start gap-1 overflow-hidden rounded-md border p-3 pr-8 text-left transition-colors focus-visible:outline-none focus-visible:ring-2 disabled:opacity-50",
                accent.card,
                isSelected && accent.selected,
              )}
            >
              <Icon className={cn("size-4", accent.icon)} aria-hidden />
              <span className="text-sm font-medium">{preset.title}</span>
              <span className="text-xs text-muted-foreground">{preset.summary}</span>
              {isSelected ? <span className={cn("absolute inset-x-0 bottom-0 h-0.5", accent.bar)} /> : null}
            </button>
            <span className="absolute right-2 top-2">
              <InfoTip label={`About ${preset.title}`} side="left">
                <span className="block font-medium">{preset.title}</span>
                {preset.info}
              </InfoTip>
            </span>
          </div>
        );
      })}
    </div>
  );
}

export interface ApiTestConfigFormProps {
  config: LoadTestConfig;
  onChange: (patch: Partial<LoadTestConfig>) => void;
  onReplace: (config: LoadTestConfig) => void;
  onUseActiveRequest: () => void;
  onRun: () => void;
  disabled: boolean;
  error: string | null;
  hasActiveRequest?: boolean;
}

const RAMP_CURVES: readonly { value: RampCurve; label: string }[] = [
  { value: "linear", label: "Linear" },
  { value: "stepped", label: "Stepped" },
  { value: "exponential", label: "Exponential" },
];

const METHOD_OPTIONS = httpMethods.map((method) => ({ value: method, label: method }));

interface OptionSelectProps<Value extends string> {
  label: string;
  value: Value;
  options: readonly { value: Value; label: string }[];
  onChange: (value: Value) => void;
  disabled?: boolean;
  className?: string;
}

function OptionSelect<Value extends string>({ label, value, options, onChange, disabled, className }: OptionSelectProps<Value>) {
  return (
    <Select value={value} onValueChange={(next) => onChange(next as Value)} disabled={disabled}>
      <SelectTrigger aria-label={label} className={cn("h-8", className)}>
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {options.map((option) => (
          <SelectItem key={option.value} value={option.value}>
            {option.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

function Panel({ accent, children }: { accent: LoadTestPreset["accent"]; children: ReactNode }) {
  return <div className={cn("grid grid-cols-2 gap-3 rounded-md border p-3 md:grid-cols-4", PRESET_ACCENT_STYLES[accent].panel)}>{children}</div>;
}

function Note({ accent, children }: { accent: LoadTestPreset["accent"]; children: ReactNode }) {
  return <p className={cn("rounded-md border p-2 text-xs", PRESET_ACCENT_STYLES[accent].panel)}>{children}</p>;
}

const accentOf = (type: LoadTestType) => LOAD_TEST_PRESETS.find((preset) => preset.id === type);

export function ApiTestConfigForm({ config, onChange, onReplace, onUseActiveRequest, onRun, disabled, error, hasActiveRequest = false }: ApiTestConfigFormProps) {
  const [advancedOpen, setAdvancedOpen] = useState(false);
  const preset = accentOf(config.testType);
  const validationError = firstLoadTestConfigError(config);
  const shownError = error ?? validationError;
  const canRun = !disabled && validationError === null;
  const runHint = canRun ? "Ready — results update live while the test runs." : (validationError ?? "Enter a URL (or Use Active Request) to enable Run.");
  const runTitle = canRun ? "Run test" : (validationError ?? "Fix config to run");
  const choose = (type: LoadTestType) => onReplace(applyLoadTestPreset(config, type));
  const number = (key: keyof LoadTestConfig, label: string, help: string, min: number, max: number | (() => number), hint?: string) => (
    <ApiTestNumberField
      label={label}
      help={help}
      value={config[key] as number}
      onChange={(value) => onChange({ [key]: value })}
      min={min}
      max={max}
      disabled={disabled}
      hint={hint}
    />
  );
  const type = config.testType;

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto p-4">
        <section className="flex flex-col gap-2">
          <h3 className="text-sm font-semibold">Quick start</h3>
          <ApiTestPresetCards presets={LOAD_TEST_PRESETS} selected={type} onSelect={choose} disabled={disabled} />
        </section>

        <section className="flex flex-col gap-3">
          <h3 className="flex items-center gap-2 text-sm font-semibold">
            Configuration
            {preset ? (
              <span data-testid="preset-badge" className={cn("rounded-full border px-2 py-0.5 text-[11px] font-medium", PRESET_ACCENT_STYLES[preset.accent].badge)}>
                {preset.title}
              </span>
            ) : null}
          </h3>

          <div className="flex flex-col gap-1">
            <ApiTestFieldLabel label="Test type" help={preset?.info ?? "Choose how load is applied."} />
            <OptionSelect label="Test type" value={type} options={LOAD_TEST_TYPE_LABELS} onChange={choose} disabled={disabled} />
          </div>

          <div className="flex items-center gap-2">
            <OptionSelect label="Method" value={config.method} options={METHOD_OPTIONS} onChange={(method) => onChange({ method })} disabled={disabled} className="w-28" />
            <Input
              aria-label="URL"
              placeholder="https://api.example.com/v1/items"
              value={config.url}
              disabled={disabled}
              onChange={(event) => onChange({ url: event.target.value })}
              className="h-8 flex-1 font-mono text-xs"
            />
            <Button
              type="button"
              variant="link"
              size="sm"
              disabled={disabled}
              title={hasActiveRequest ? LOAD_TEST_FIELD_HELP.useActive : "Open a request tab first"}
              onClick={onUseActiveRequest}
            >
              Use Active Request
            </Button>
            <InfoTip label="Use active request">{LOAD_TEST_FIELD_HELP.useActive}</InfoTip>
          </div>

          <div className="grid grid-cols-3 gap-3">
            {type !== "stress" && type !== "spike" ? number("virtualUsers", "Virtual users", LOAD_TEST_FIELD_HELP.virtualUsers, 1, 500) : null}
            {number("durationSec", "Duration (seconds)", LOAD_TEST_FIELD_HELP.duration, 1, () => maxDurationSec(config.testType))}
            {number("requestsPerVu", "Requests / VU", LOAD_TEST_FIELD_HELP.requestsPerVu, 0, 10000, "0 = until duration ends")}
          </div>

          {type === "stress" ? (
            <Panel accent="rose">
              <div className="flex flex-col gap-1">
                <ApiTestFieldLabel label="Ramp curve" help={LOAD_TEST_FIELD_HELP.rampCurve} />
                <OptionSelect label="Ramp curve" value={config.rampCurve} options={RAMP_CURVES} onChange={(rampCurve) => onChange({ rampCurve })} disabled={disabled} />
              </div>
              {number("rampStartVus", "Start VUs", LOAD_TEST_FIELD_HELP.rampStart, 1, 500)}
              {number("rampEndVus", "End VUs", LOAD_TEST_FIELD_HELP.rampEnd, 1, 500)}
              {number("errorRateThresholdPct", "Error threshold %", LOAD_TEST_FIELD_HELP.errorThreshold, 0, 100)}
            </Panel>
          ) : null}
          {type === "spike" ? (
            <Panel accent="violet">
              {number("spikeBaseVus", "Base VUs", LOAD_TEST_FIELD_HELP.spikeBase, 1, 500)}
              {number("spikePeakVus", "Spike VUs", LOAD_TEST_FIELD_HELP.spikePeak, 1, 500)}
              {number("spikeDurationSec", "Spike duration (s)", LOAD_TEST_FIELD_HELP.spikeDuration, 1, 300)}
              {number("recoveryDurationSec", "Recovery (s)", LOAD_TEST_FIELD_HELP.recovery, 1, 300)}
            </Panel>
          ) : null}
          {type === "assertions" ? (
            <Panel accent="emerald">
              {number("expectedStatus", "Expected status", LOAD_TEST_FIELD_HELP.expectedStatus, 100, 599)}
              {number("maxLatencyMs", "Max latency (ms)", LOAD_TEST_FIELD_HELP.maxLatency, 1, 60000)}
            </Panel>
          ) : null}
          {type === "soak" ? (
            <Note accent="sky">Soak keeps a modest load for a long time. Prefer lower VUs and longer duration to catch leaks and slow degradation.</Note>
          ) : null}
          {type === "load" ? (
            <Note accent="amber">Load holds steady traffic — great for baseline p95 and throughput before you run stress or spike.</Note>
          ) : null}

          <button
            type="button"
            aria-expanded={advancedOpen}
            onClick={() => setAdvancedOpen((open) => !open)}
            className="flex items-center gap-1 self-start text-xs font-medium text-muted-foreground hover:text-foreground"
          >
            <ChevronRight className={cn("size-3.5 transition-transform", advancedOpen && "rotate-90")} />
            Advanced options
          </button>
          {advancedOpen ? (
            <div className="grid grid-cols-2 gap-3 rounded-md border p-3 md:grid-cols-3">
              {number("thinkTimeMs", "Think time (ms)", LOAD_TEST_FIELD_HELP.thinkTime, 0, 10000)}
              {number("timeoutMs", "Timeout (ms)", LOAD_TEST_FIELD_HELP.timeout, 1000, 120000)}
              {number("maxConcurrency", "Max concurrency", LOAD_TEST_FIELD_HELP.maxConcurrency, 1, 100)}
              <label className="col-span-full flex items-center gap-2 text-xs">
                <Checkbox
                  checked={config.stopOnBreakingPoint}
                  disabled={disabled}
                  onCheckedChange={(checked) => onChange({ stopOnBreakingPoint: checked === true })}
                />
                Stop when error-rate threshold is exceeded
                <InfoTip label="Stop on breaking point">{LOAD_TEST_FIELD_HELP.stopOnBreak}</InfoTip>
              </label>
            </div>
          ) : null}

          {shownError ? (
            <p role="alert" className="rounded-md border border-destructive/40 bg-destructive/10 p-2 text-xs text-destructive">
              {shownError}
            </p>
          ) : null}
        </section>
      </div>
      <div className="flex items-center justify-between gap-3 border-t p-3">
        <span data-testid="run-hint" className="text-xs text-muted-foreground">
          {runHint}
        </span>
        <Button type="button" size="sm" disabled={!canRun} title={runTitle} onClick={onRun}>
          <Play className="size-3.5" />
          Run Test
        </Button>
      </div>
    </div>
  );
}
