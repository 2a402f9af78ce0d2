// The list and field forms of the formats that separate items by blanks and fields by a colon
// (MSBN, and after it Hugin and Netica): ( "a" "b" ), ( 1 2 3 ), name : value;, and the
// writers' block opening. Each speaker's slot operation forwards to one of these, so the forms
// live once.
#pragma once

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "formats/file_format.h"

class KVR_network;
class KVR_stringArray;

namespace vorne {

// ( "a" "b" ... ): kNotReady for a list that is not ready; the strings follow each other
// without separators and each is appended (a refusal of the list is not looked at); "(" and
// ")" through Expect.
int ReadQuotedList(KVR_fileFormat& format, KVR_stringArray& list);
// ( n n ... ) of numbers (integers or reals) or of integers, appended; "(" and ")" through
// Expect, which logs a wrong token.
int ReadBlankNumberList(KVR_fileFormat& format, KVR_doubleArray& list);
int ReadBlankIntList(KVR_fileFormat& format, KVR_intArray& list);

// ("a"  "b"): every item in double quotes, two blanks between items, nothing escaped; flag 0
// writes the items in use, any other value every allocated slot. Answers 0.
int WriteQuotedIdList(KVR_fileFormat& format, const KVR_stringArray& list, int flag);
// name : (1, 2); at line start; nothing for a null name.
int WriteColonIntListField(KVR_fileFormat& format, const char* name, const KVR_intArray& list,
                           int flag);
// name : value; at line start (the value quoted and escaped as asked); nothing when name or
// value is null.
int WriteColonStringField(KVR_fileFormat& format, const char* name, const char* value, int quote,
                          int escape);
// name { at line start, and the statements one level deeper; nothing for a null name.
int WriteBraceBlockStart(KVR_fileFormat& format, const char* name);

// 1 when no node of the network is a multi-attribute utility node, else 0: the foreign
// formats have no such node, and their writers refuse the network before opening a file.
int IsFreeOfMauNodes(const KVR_network& network);

}  // namespace vorne
