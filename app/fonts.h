// The application fonts carried as resources.
#pragma once

// Registers the fonts in their fixed order; a missing font is skipped.
void registerApplicationFonts();
