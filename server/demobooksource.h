// The readable (JSON) form of the hand-made demo book, carried inside the program.
#pragma once

const char* demoBookSourceJson();
