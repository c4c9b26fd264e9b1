import { Button, Checkbox, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../foundation/kit";
import { CODEGEN_LANGUAGES, getCodegenLanguage } from "./languages";

export interface CodegenOptionsBarProps {
  languageId: string;
  clientId: string;
  interpolateVariables: boolean;
  onLanguageChange: (languageId: string) => void;
  onClientChange: (clientId: string) => void;
  onInterpolateChange: (interpolate: boolean) => void;
}

export function CodegenOptionsBar(props: CodegenOptionsBarProps) {
  const language = getCodegenLanguage(props.languageId);
  return (
    <div className="flex flex-wrap items-center gap-2">
      {/* A stored language the table lacks shows no choice at all. */}
      <Select value={language ? language.id : ""} onValueChange={props.onLanguageChange}>
        <SelectTrigger aria-label="Language" className="w-40">
          <SelectValue placeholder="Language" />
        </SelectTrigger>
        <SelectContent>
          {CODEGEN_LANGUAGES.map((entry) => (
            <SelectItem key={entry.id} value={entry.id}>
              {entry.label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
      <div role="group" aria-label="Client library" className="flex flex-wrap gap-1">
        {(language?.clients ?? []).map((client) => {
          const chosen = client.id === props.clientId;
          return (
            <Button
              key={client.id}
              type="button"
              size="sm"
              variant={chosen ? "default" : "outline"}
              aria-pressed={chosen}
              onClick={() => props.onClientChange(client.id)}
            >
              {client.label}
            </Button>
          );
        })}
      </div>
      <label className="ml-auto flex items-center gap-2 text-sm">
        <Checkbox
          aria-label="Interpolate Variables"
          checked={props.interpolateVariables}
          onCheckedChange={(checked) => props.onInterpolateChange(checked === true)}
        />
        Interpolate Variables
      </label>
    </div>
  );
}
