// Kept apart from the naming itself: every execution may test a failure's
// message, but only a failure of that kind needs the rest, which a script
// realm compiles on first use.

/** Whether an error's message is the engine's complaint about calling or reading through something absent. */
export const isMissingMemberMessage = (message: string | undefined): boolean => typeof message === "string" && /not a function|cannot read propert/i.test(message);
