// SIP engine: what a loaded library's dynamic relocations resolved a symbol to, and whether it holds a text.
#pragma once

namespace zuvi::sip {

// 1 when every relocation (PLT slot or GOT entry) of `symbol` in the loaded library whose file
// name starts with `library` holds `target`; 0 when one holds something else; -1 when the
// library is not loaded or has no relocation of the symbol (it binds its calls internally).
int relocatedTo(const char* library, const char* symbol, const void* target);

// Whether the loaded library holds `text` (with its terminating NUL) in a read-only segment.
bool holdsString(const char* library, const char* text);

} // namespace zuvi::sip
