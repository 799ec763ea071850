#include "jobs/CLinksRegAvail.h"

#include "db/QueueCommand.h"
#include "jobs/RegistrarRules.h"

void CLinksRegAvail::DoJob() {
    // The connect and the transfer have the time-out setting as their limit, so that a
    // registrar that accepts and then says nothing cannot hold the check open.
    CInternetSession session(MakeSessionOptions(1000, 1000));
    std::string base = m_pDoc->Services().RegistrarBase;
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    WorkList& work = Work();
    while (!Stopped()) {
        const std::string domain = work.Pop();
        if (domain.empty()) {
            break;
        }
        const auto name = SplitForRegistrar(domain);
        if (!name) {
            continue;  // no extension to ask about: not counted either
        }
        const PageResult page = FetchPage(session, RegistrarUrl(base, *name),
                                          domain + " Exception in ReadString of CLinksRegAvail ");
        // A page that could not be opened leaves the domain as it was.
        if (page.opened && !page.stopped) {
            PushStrStack(queue_command::SetRegAvailable(
                domain, RegistrarSaysAvailable(page.text, *name) ? 1 : 0));
        }
        StepProgress(1);
    }
}
