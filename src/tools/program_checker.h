// What the workbench needs of the program checker: the whole check of the
// loaded program, the restore of the repository positions it moved, the
// search of unused expressions, its verdict and its window. The checker
// implements it; F8 and "&Check and save" call it.
#pragma once

namespace kv {

class ProgramChecker {
public:
    virtual ~ProgramChecker() = default;
    // Checks the program held in the repository; its findings go to the
    // checker's list and errors_found() tells whether any is an error.
    virtual void check_globale() = 0;
    // Puts the repository tables back on the rows they held before the check.
    virtual void ripristina_posizioni() = 0;
    // Lists the expressions no object uses.
    virtual void CheckExpNotUsed() = 0;
    virtual bool errors_found() const = 0;
    // Shows or hides the button "Delete unused expressions".
    virtual void setDeleteUnusedVisible(bool visible) = 0;
    // Shows the checker window modally.
    virtual void showModal() = 0;
};

} // namespace kv
