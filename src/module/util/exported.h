#pragma once
// The shared object of the module hides what it does not export. What the window library (a
// library of its own) reaches of the module's classes, their type information included, is
// marked with this.
#define LAMIERE_MODULE_EXPORT __attribute__((visibility("default")))
