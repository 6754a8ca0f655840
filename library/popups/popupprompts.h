#pragma once
// The utilities ask their questions through util/prompts.h, which sits
// below the popups; this puts the popups in as those questions' boxes.

// Makes the utilities' questions use Notify, kpMsg, kpGetStr and kpYesNo,
// and the lock countdown's board kpBillboard. Call once, at start; tests may
// put their own prompts in afterwards.
void UsePopupPrompts();
