/*
 * Relays the database manager's events to the front end when one was given; with a null front end
 * every event is dropped.
 */
#include "app/FrontEndEvents.h"

#include "app/FrontEnd.h"

void FrontEndEvents::FlushWanted() {
    if (m_pFrontEnd != nullptr) {
        m_pFrontEnd->Post1124();
    }
}

void FrontEndEvents::DomainQueued(const std::string& domain) {
    if (m_pFrontEnd != nullptr) {
        m_pFrontEnd->AppendEvaluationRow(domain);
    }
}

void FrontEndEvents::ImportDone() {
    if (m_pFrontEnd != nullptr) {
        m_pFrontEnd->Beep();
    }
}
