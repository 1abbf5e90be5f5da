// The application fonts carried as resources.
#pragma once

// Registers the fonts in their fixed order; a missing font is skipped. Where a
// shipped free font has another family name than the one the book texts ask
// for ("me_quran2", "Traditional Arabic", "AGA Arabesque", "Monotype Corsiva"),
// that name is substituted by the shipped family.
void registerApplicationFonts();
