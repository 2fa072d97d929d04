// A designer window over a fresh repository for the window's tests: the
// project context, a recording host, a scripted prompter and a temporary
// home folder.
#pragma once

#include "designer/areaform.h"

#include "designer_model/model_support.h"
#include "platform/prompter.h"
#include "repository/seams/project_context.h"
#include "repository/seams/workbench_host.h"

#include <QTemporaryDir>

#include <memory>

namespace kvtest {

struct DesignerFixture {
    ModelRepo repo;
    kv::FixedProjectContext ctx;
    kv::RecordingHost host;
    kv::ScriptedPrompter prompter;
    kv::PrompterScope scope{prompter};
    QTemporaryDir home;
    std::unique_ptr<kv::design::Tf_areaform> form;
    DesignerFixture()
    {
        ctx.home = home.path() + "/";
        ctx.design = QSize(1024, 768);
        kv::design::active_form_name().clear();
    }
    kv::design::ControlNode *node(const char *n) const { return form->document()->form("f")->find(n); }
};

} // namespace kvtest
