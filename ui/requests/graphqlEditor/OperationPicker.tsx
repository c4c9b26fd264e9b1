import { useMemo } from "react";
import { Input, Label, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../foundation/kit";
import { operationNamesOfQuery } from "../graphql";

export interface OperationPickerProps {
  query: string;
  operationName: string | null;
  onChange(name: string | null): void;
}

export function OperationPicker({ query, operationName, onChange }: OperationPickerProps) {
  const names = useMemo(() => operationNamesOfQuery(query), [query]);
  const choice = (operationName ?? "").trim();
  if (names.length > 1) {
    return (
      <div className="flex min-w-[180px] flex-col gap-1">
        <Label htmlFor="graphql-operation">Operation</Label>
        {/* The first name shows while none is chosen; the body keeps no name until the user picks one. */}
        <Select value={choice || names[0]} onValueChange={(name) => onChange(name)}>
          <SelectTrigger id="graphql-operation" className="h-8">
            <SelectValue placeholder="Select operation" />
          </SelectTrigger>
          <SelectContent>
            {names.map((name) => (
              <SelectItem key={name} value={name}>
                {name}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>
    );
  }
  return (
    <div className="flex min-w-[180px] flex-col gap-1">
      <Label htmlFor="graphql-operation">Operation name</Label>
      <Input
        id="graphql-operation"
        className="h-8"
        value={choice}
        placeholder={names[0] ?? "Optional"}
        onChange={(event) => onChange(event.target.value.trim() === "" ? null : event.target.value)}
      />
    </div>
  );
}
