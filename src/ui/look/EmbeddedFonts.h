#pragma once

/*
    The four Inter faces the program draws all its text with, compiled in at
    build time from the system's Inter fonts (the text optical size, in
    OpenType form). Defined in a source file that the build generates.
*/
namespace BinaryData
{
extern const char* const Inter_18ptRegular_ttf;
extern const int Inter_18ptRegular_ttfSize;
extern const char* const Inter_18ptBold_ttf;
extern const int Inter_18ptBold_ttfSize;
extern const char* const Inter_18ptItalic_ttf;
extern const int Inter_18ptItalic_ttfSize;
extern const char* const Inter_18ptBoldItalic_ttf;
extern const int Inter_18ptBoldItalic_ttfSize;
} // namespace BinaryData
