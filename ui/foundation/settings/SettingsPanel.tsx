import { useId, type ReactNode } from "react";
import { Input, Label, Select, SelectContent, SelectItem, SelectTrigger, SelectValue, Switch } from "../kit";
import type { ThemeSetting } from "../model";
import { useAppDispatch, useAppSelector, warnOnFailure } from "../store";
import { LayoutChoiceCard } from "./LayoutChoiceCard";
import { LayoutPreview } from "./LayoutPreview";
import { changeIgnoreSsl, changeTheme, changeTimeoutText, changeWorkspaceLayout } from "./settingsChanges";

const THEMES: ReadonlyArray<{ value: ThemeSetting; label: string }> = [
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
  { value: "system", label: "System" },
];

/** The sidebar view of the theme, the panel arrangement and the network settings; every change is stored at once. */
export function SettingsPanel() {
  const settings = useAppSelector((state) => state.settings);
  const dispatch = useAppDispatch();
  const themeId = useId();
  const sslId = useId();
  const timeoutId = useId();

  return (
    <div className="flex h-full min-h-0 flex-col gap-6 overflow-y-auto p-4">
      <Section title="Appearance">
        <Label htmlFor={themeId}>Theme</Label>
        <Select value={settings.theme} onValueChange={(value) => void dispatch(changeTheme(value as ThemeSetting)).then(warnOnFailure)}>
          <SelectTrigger id={themeId} className="w-[200px]">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {THEMES.map((theme) => (
              <SelectItem key={theme.value} value={theme.value}>
                {theme.label}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </Section>

      <Section title="Layout">
        <Label>Request / Response</Label>
        <p className="text-xs text-muted-foreground">Choose how the request and response panels are arranged. You can also switch from the title bar icons.</p>
        <div className="grid grid-cols-2 gap-3">
          <LayoutChoiceCard
            selected={settings.workspaceLayout === "vertical"}
            title="Vertical"
            description="Response below"
            onSelect={() => void dispatch(changeWorkspaceLayout("vertical")).then(warnOnFailure)}
            preview={<LayoutPreview orientation="vertical" />}
          />
          <LayoutChoiceCard
            selected={settings.workspaceLayout === "horizontal"}
            title="Horizontal"
            description="Response beside"
            onSelect={() => void dispatch(changeWorkspaceLayout("horizontal")).then(warnOnFailure)}
            preview={<LayoutPreview orientation="horizontal" />}
          />
        </div>
      </Section>

      <Section title="Network">
        <div className="flex items-center justify-between gap-4 rounded-md border p-3">
          <div className="flex flex-col gap-1">
            <Label htmlFor={sslId}>Ignore SSL errors</Label>
            <p className="text-xs text-muted-foreground">Disable certificate verification (use with caution)</p>
          </div>
          <Switch id={sslId} checked={settings.ignoreSsl} onCheckedChange={(checked) => void dispatch(changeIgnoreSsl(checked)).then(warnOnFailure)} />
        </div>
        <Label htmlFor={timeoutId}>Request timeout (ms)</Label>
        <Input
          id={timeoutId}
          type="number"
          className="w-[200px]"
          value={settings.timeoutMs}
          onChange={(event) => void dispatch(changeTimeoutText(event.target.value)).then(warnOnFailure)}
        />
      </Section>
    </div>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3">
      <h3 className="text-sm font-semibold">{title}</h3>
      {children}
    </section>
  );
}
