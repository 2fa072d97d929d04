// The one way to make a working repository: the data module with its rules,
// its calculated columns and its rename cascades installed. The application,
// the command-line tools and the tests all start from here, so none of them
// runs on a repository with part of its rules missing.
#pragma once

#include <memory>

class QObject;

namespace kv {

class Tdm_form;

std::unique_ptr<Tdm_form> makeRepository(QObject *parent = nullptr);

} // namespace kv
