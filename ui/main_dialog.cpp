#include "ui/main_dialog.h"

#include "catalog/font_job.h"
#include "catalog/run_catalog.h"
#include "files/replace_file.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"
#include "ui/field_guards.h"

const char ProductName[] = "Tavik";

namespace {

// The output path of Run and Browse.
char SaveFileBuffer[SaveFileBufferSize];

// A failed run told to the user: the result's text, then what failed on which path and why,
// as far as the run knows.
DialogMessage FailureMessage(RunResult result, const RunReport& report, bool pathFits) {
    if (result == RunNoMemory) {
        // An empty list from no face at all says so; a list that could not grow needs no more.
        return {IDS_NO_MEMORY, report.ListFull ? NoDetail : IDS_NO_FACE, nullptr, 0, 0};
    }
    if (!pathFits) {
        return {IDS_CANNOT_CREATE, IDS_PATH_TOO_LONG, nullptr, 0, 0}; // the buffer holds it cut
    }
    const int detail = report.Output.Stage == ReplaceStageWrite     ? IDS_WRITE_DETAIL
                       : report.Output.Stage == ReplaceStageReplace ? IDS_REPLACE_DETAIL
                                                                    : IDS_CREATE_DETAIL;
    return {IDS_CANNOT_CREATE, detail, SaveFileBuffer, report.Output.SystemError, 0};
}

void RunCommand(DialogWindow dialog, DialogWindow runButton) {
    // Enter arrives as Run even while the button is disabled; only an enabled button runs.
    if (!IsControlEnabled(runButton)) {
        return;
    }
    EnableControl(runButton, 0);

    char sample[AdditionalSampleBufferSize];
    sample[0] = '\0';
    FontJob job = {};
    if (IsItemChecked(dialog, IDC_DBCS) == 1) {
        job.Dbcs = 1;
        if (IsItemChecked(dialog, IDC_VERTICAL) == 1) {
            job.Vertical = 1;
        }
    }
    GetItemText(dialog, IDC_SAVEFILE, SaveFileBuffer, SaveFileBufferSize);
    job.SaveFile = SaveFileBuffer;
    int isNumber = 0;
    job.NameFontSize = GetItemNumber(dialog, IDC_NAMESIZE, &isNumber);
    job.SampleFontSize = GetItemNumber(dialog, IDC_SAMPLESIZE, &isNumber);
    GetItemText(dialog, IDC_ADDSAMPLE, sample, AdditionalSampleBufferSize);
    job.AdditionalSample = sample;

    // A path longer than the buffer would be cut to another, valid-looking name: refuse it
    // instead of writing a file the user never named.
    const bool pathFits =
        ControlTextLength(DialogItem(dialog, IDC_SAVEFILE)) < static_cast<int>(SaveFileBufferSize);
    RunReport report = {};
    const RunResult result = pathFits ? RunCatalog(job, &report) : RunCannotCreateFile;

    EnableControl(runButton, 1);
    if (result != RunOk) {
        ShowMessageBox(dialog, FailureMessage(result, report, pathFits), ProductName);
        return;
    }
    job.SaveFileCapacity = SaveFileBufferSize;
    job.AdditionalSampleCapacity = AdditionalSampleBufferSize;
    SaveSettings(job);
}

void BrowseCommand(DialogWindow dialog) {
    GetItemText(dialog, IDC_SAVEFILE, SaveFileBuffer, SaveFileBufferSize);
    SaveFileRequest request = {};
    request.FilterName = IDS_RTF_FILTER;
    request.FilterPattern = "*.rtf";
    request.DefaultExtension = "rtf";
    request.File = SaveFileBuffer;
    request.FileCapacity = SaveFileBufferSize;
    if (ChooseSaveFile(dialog, request) == SaveFileChosen) {
        SetItemText(dialog, IDC_SAVEFILE, SaveFileBuffer);
    }
}

// The vertical box and the additional sample follow the Japanese box.
void JapaneseClicked(DialogWindow dialog) {
    DialogWindow vertical = DialogItem(dialog, IDC_VERTICAL);
    DialogWindow sample = DialogItem(dialog, IDC_ADDSAMPLE);
    DialogWindow sampleLabel = DialogItem(dialog, IDC_ADDSAMPLE_LABEL);
    if (IsItemChecked(dialog, IDC_DBCS) == 1) {
        if (!IsControlEnabled(vertical)) {
            EnableControl(vertical, 1);
        }
        if (!IsControlEnabled(sample)) {
            EnableControl(sample, 1);
            EnableControl(sampleLabel, 1);
        }
        return;
    }
    if (IsControlEnabled(vertical)) {
        EnableControl(vertical, 0);
    }
    if (IsControlEnabled(sample)) {
        EnableControl(sample, 0);
        EnableControl(sampleLabel, 0);
        SetControlText(sample, "");
    }
    SetItemChecked(dialog, IDC_VERTICAL, 0);
}

} // namespace

void InitMainDialog(DialogWindow dialog) {
    SetDialogIcon(dialog);
    LimitControlText(DialogItem(dialog, IDC_NAMESIZE), 3);
    LimitControlText(DialogItem(dialog, IDC_SAMPLESIZE), 3);
    LimitControlText(DialogItem(dialog, IDC_SAVEFILE), SaveFileBufferSize);
    LimitControlText(DialogItem(dialog, IDC_ADDSAMPLE), AdditionalSampleBufferSize);
    ShowSettings(dialog, true);
}

void ShowSettings(DialogWindow dialog, bool fromStore) {
    char path[SaveFileBufferSize];
    char sample[AdditionalSampleBufferSize];
    FontJob job = {};
    job.SaveFile = path;
    job.SaveFileCapacity = SaveFileBufferSize;
    job.AdditionalSample = sample;
    job.AdditionalSampleCapacity = AdditionalSampleBufferSize;
    SetDefaultSettings(job);
    if (fromStore) {
        LoadSettings(job);
        // Whatever the store left in the buffers, they stay terminated strings.
        path[SaveFileBufferSize - 1] = '\0';
        sample[AdditionalSampleBufferSize - 1] = '\0';
    }

    if (job.Dbcs == 1) {
        SetItemChecked(dialog, IDC_DBCS, 1);
        if (sample[0] != '\0') {
            EnableControl(DialogItem(dialog, IDC_ADDSAMPLE), 1);
            EnableControl(DialogItem(dialog, IDC_ADDSAMPLE_LABEL), 1);
            // The box is already ticked, so the sample's guard lets double-byte text through.
            SetItemText(dialog, IDC_ADDSAMPLE, sample);
        }
        SetItemChecked(dialog, IDC_VERTICAL, job.Vertical == 1 ? 1 : 0);
        EnableControl(DialogItem(dialog, IDC_VERTICAL), 1);
    } else {
        SetItemText(dialog, IDC_ADDSAMPLE, "");
        EnableControl(DialogItem(dialog, IDC_ADDSAMPLE), 0);
        EnableControl(DialogItem(dialog, IDC_ADDSAMPLE_LABEL), 0);
        SetItemChecked(dialog, IDC_DBCS, 0);
        SetItemChecked(dialog, IDC_VERTICAL, 0);
        EnableControl(DialogItem(dialog, IDC_VERTICAL), 0);
    }

    // These writes raise the edit notifications that settle the Run button.
    SetItemNumber(dialog, IDC_NAMESIZE, job.NameFontSize);
    SetItemNumber(dialog, IDC_SAMPLESIZE, job.SampleFontSize);
    SetItemText(dialog, IDC_SAVEFILE, path);
}

void MainDialogCommand(DialogWindow dialog, int id, int code, DialogWindow control) {
    switch (id) {
    case IDOK:
        RunCommand(dialog, control);
        break;
    case IDCANCEL:
        EndMainDialog(dialog, 0);
        break;
    case IDC_BROWSE:
        BrowseCommand(dialog);
        break;
    case IDC_DEFAULTS:
        ShowSettings(dialog, false);
        break;
    case IDC_CLEARSAVED:
        ClearSettings();
        break;
    case IDC_DBCS:
        if (code == ButtonClicked) {
            JapaneseClicked(dialog);
        }
        break;
    case IDC_SAVEFILE:
    case IDC_NAMESIZE:
    case IDC_SAMPLESIZE:
    case IDC_ADDSAMPLE:
        OnFieldNotification(dialog, id, code, control);
        break;
    default:
        break;
    }
}
