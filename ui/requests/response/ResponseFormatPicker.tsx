import { Label, Select, SelectContent, SelectItem, SelectTrigger, SelectValue, Switch } from "../../foundation/kit";
import { RESPONSE_FORMAT_OPTIONS, type ResponseFormat } from "./responseFormat";
import type { ResponseViewState } from "./useResponseViewState";

export function ResponseFormatPicker({ view }: { view: ResponseViewState }) {
  return (
    <div className="flex items-center gap-3">
      <Select value={view.format} onValueChange={(value) => view.handleFormatChange(value as ResponseFormat)}>
        <SelectTrigger aria-label="Response format" className="h-7 w-28 text-xs">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {RESPONSE_FORMAT_OPTIONS.map((option) => (
            <SelectItem key={option.value} value={option.value}>
              {option.label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
      {view.isHtml ? (
        <div className="flex items-center gap-1.5">
          <Switch id="html-preview-toggle" checked={view.previewEnabled} onCheckedChange={view.setPreviewEnabled} />
          <Label htmlFor="html-preview-toggle" className="text-xs">
            Preview
          </Label>
        </div>
      ) : null}
    </div>
  );
}
