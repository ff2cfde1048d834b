// Byte-for-byte file copy.
#pragma once

// Copies src to dst; returns 0, or 10 (open), 11 (create), 13 (read), 14 (write).
int copyFile(const char* src, const char* dst);
