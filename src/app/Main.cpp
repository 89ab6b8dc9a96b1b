#include "app/KorvelApplication.h"

START_JUCE_APPLICATION (KorvelApplication)
