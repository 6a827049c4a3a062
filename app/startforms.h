#pragma once

// The program's own start: Form1 and Form6 now, the other windows when
// first used (CreateForms makes them all at once).
void CreateStartForms();
