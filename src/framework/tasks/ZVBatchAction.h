#pragma once

#include "framework/core/Metadata.h"
#include "framework/model/ZVTrack.h"

class QWidget;

/// One step of processing that needs no document window. Besides what is virtual here, a step has a
/// default constructor and `static QString actionName()`, the localized name of its kind.
class ZVBatchAction : public QObject {
    Q_OBJECT

public:
    /// The key of its archive under which a step with settings keeps them.
    static constexpr auto settingsKey = "ZVSettings";

    /// A variant of a step, such as one of several effects, that a person may choose instead.
    struct Choice {
        QString title;
        QVariant object;
        int tag = 0;
    };

    explicit ZVBatchAction(QString name);

    virtual QString name() const { return name_; }
    void setName(const QString& name);

    virtual std::vector<Choice> subActions() const { return {}; }
    /// Makes a fresh step the variant that was chosen.
    virtual void initWithObject(const QVariant& /*object*/, int /*tag*/) {}

    virtual bool hasSettings() const { return false; }
    /// Lets the person change the settings, over that window if there is one.
    virtual void doSettings(QWidget* /*parent*/) {}

    /// The step's share of the work, relative to other steps.
    virtual float approximateDuration() const { return 1; }

    /// Does the step, on a worker, and returns the tracks for the next: the same ones or new ones.
    virtual Tracks performWithTracks(const Tracks& tracks, Metadata& metadata, ZVProcessing& task) = 0;

    /// The step as a property list, and back. Restoring throws `ZVError` if the archive is damaged.
    virtual QVariantMap encodeWithCoder() const;
    virtual void initWithCoder(const QVariantMap& archive);

signals:
    void nameChanged();

private:
    QString name_;
};

/// The kinds of step that the features offer. Main thread.
class ZVBatchActionManager {
public:
    struct Kind {
        QString name;
        std::function<std::unique_ptr<ZVBatchAction>()> create;
    };

    static ZVBatchActionManager& sharedInstance();

    template <typename Action>
    ZVBatchActionManager& registerAction()
    {
        actions_.push_back({Action::actionName(), [] { return std::make_unique<Action>(); }});
        return *this;
    }

    /// Sorted by name.
    std::vector<Kind> actions() const;
    QStringList actionNames() const;

private:
    std::vector<Kind> actions_;
};
