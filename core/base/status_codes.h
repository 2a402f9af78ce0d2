// Status codes answered by every engine operation: 0 is success, a negative value a failure.
// Use these names in place of bare numbers; the error log maps each code to its fixed text.
#pragma once

constexpr int kNoError = 0;
constexpr int kFailure = -1;     // generic failure of a bridge or reader step
constexpr int kOutOfRange = -2;  // bad index, handle, argument or duplicate
constexpr int kNotFound = -3;
constexpr int kInconsistentNumbers = -4;  // numbers that break their rules, or an invalid count
constexpr int kNoUsefulSamples = -5;
constexpr int kNodeHasChildren = -19;  // outcome count change refused: the node has children
constexpr int kConflictingEvidence = -26;
constexpr int kIllegalIdentifier = -30;  // also: unknown submodel
constexpr int kDuplicatedIdentifier = -32;
constexpr int kOutOfMemory = -42;
constexpr int kWrongNodeType = -51;  // operation not supported by this definition or value
constexpr int kNotSupportedByElement = -52;
constexpr int kNotSupportedByMessage = -53;
constexpr int kNotSupportedBySampleNode = -54;
constexpr int kXmlWarning = -100;  // an element or attribute the reader does not know
constexpr int kReadFailed = -101;
constexpr int kEndOfFileWhileReading = -102;
constexpr int kFileIoFailed = -103;
constexpr int kNoMoreTokens = -111;
constexpr int kLexicalError = -126;
constexpr int kSyntaxError = -127;
constexpr int kUnexpectedEndOfFile = -128;
constexpr int kNotThisKeyword = -129;
constexpr int kNotReady = -567;
constexpr int kNotConsistent = -568;
