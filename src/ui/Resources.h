#pragma once

// Registers the program's icons (":/qorvPellandra/Resources/..."), which live
// in the static core library and so are not registered by themselves.
void initPellandraResources();
