// The login box: finds or creates the configuration file, opens it for the
// whole run in the main window, proposes the developer name and the folders,
// and on "&Start" shows the main window and completes the login there.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class ProjectSession;
class Tf_work;

class Tf_login : public QDialog {
    Q_OBJECT
public:
    // exePath: the executable's full path; args: the command-line arguments
    // without the program name. systemTemp: the system's temporary folder
    // (the private working folder is made under it).
    // session: the project state the box fills and the login completion
    // Start runs.
    Tf_login(Tf_work &work, ProjectSession &session, const QString &exePath, const QStringList &args,
             const QString &systemTemp, QWidget *parent = nullptr);

    QLineEdit *e_user = nullptr;
    QPushButton *b_start = nullptr;
    QLabel *picture = nullptr;

    bool started = false;

    // The user's configuration folder: looked in last, and where a new
    // configuration file goes when the executable's folder cannot be
    // written. Defaults to userConfigFolder().
    QString userFolder;
    // Whether new files can be made in a folder (folderIsWritable by default).
    std::function<bool(const QString &folder)> folderWritable;

    // The steps run when the box is shown (once): configuration file, its
    // template when none exists, developer name, folders, design size.
    void prepare();
    bool prepared() const { return prepareDone; }
    // "&Start" (or Enter in the developer edit). A developer name that
    // cannot be a folder name is refused with a message; the box stays.
    void start();

    QString configPath() const { return configFile; }
    bool configCreated() const { return created; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    Tf_work &work;
    ProjectSession &session;
    QString exePath;
    QStringList args;
    QString systemTemp;
    QString configFile;
    bool created = false;
    bool prepareDone = false;
};

} // namespace kv
