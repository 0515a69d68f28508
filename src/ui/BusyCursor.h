#pragma once

// The wait cursor for as long as the object lives: the window cannot answer while a command holds
// the bus on the GUI thread, and says so. Restored on every way out, exceptions included.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
