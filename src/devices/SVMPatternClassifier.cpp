#include "devices/SVMPatternClassifier.h"

#include <cstdio>
#include <cstring>

namespace
{
// libsvm reports its progress on the standard output for every training.
// Only a run stopped at its iteration limit is worth a line, on the standard
// error; examples of a single posture are normal while a set is being built.
void printLibsvmWarnings (const char* text)
{
    if (std::strstr (text, "max number of iterations") != nullptr)
        std::fprintf (stderr, "Korvel: posture training: %s", text);
}

void installLibsvmPrinter()
{
    static const bool installed = []
    {
        svm_set_print_string_function (printLibsvmWarnings);
        return true;
    }();
    juce::ignoreUnused (installed);
}
} // namespace

SVMPatternClassifier::Model::~Model()
{
    if (model != nullptr)
        svm_free_and_destroy_model (&model);
}

SVMPatternClassifier::SVMPatternClassifier (int numInputsToUse, int numClassesToUse)
    : PatternClassifier (numInputsToUse, numClassesToUse)
{
    installLibsvmPrinter();

    parameters.svm_type = C_SVC;
    parameters.kernel_type = RBF;
    parameters.degree = 3;
    parameters.gamma = 7.0;
    parameters.coef0 = 0.0;
    parameters.cache_size = 100.0;
    parameters.eps = 0.001;
    parameters.C = 100.0;
    parameters.nr_weight = 0;
    parameters.weight_label = nullptr;
    parameters.weight = nullptr;
    parameters.nu = 0.5;
    parameters.p = 0.1;
    parameters.shrinking = 1;
    parameters.probability = 0;

    query.resize ((size_t) numInputs + 1);
}

SVMPatternClassifier::~SVMPatternClassifier()
{
    trainedModel.reset();
    svm_destroy_param (&parameters);
}

void SVMPatternClassifier::reset()
{
    parameters.kernel_type = RBF;
    parameters.C = 100.0;
    parameters.gamma = 7.0;
}

void SVMPatternClassifier::train()
{
    if (examples.isEmpty())
    {
        clearModel();
        return;
    }

    // Every vector gets the first example's length; shorter ones are padded with 0.
    const auto numFeatures = (size_t) examples.getFirst()->features.size();
    const auto numExamples = (size_t) examples.size();

    auto fresh = std::make_unique<Model>();
    fresh->nodes.resize (numExamples * (numFeatures + 1));
    std::vector<double> labels (numExamples);
    std::vector<svm_node*> rows (numExamples);

    for (size_t j = 0; j < numExamples; ++j)
    {
        const auto& example = *examples.getUnchecked ((int) j);
        auto* row = fresh->nodes.data() + j * (numFeatures + 1);

        for (size_t i = 0; i < numFeatures; ++i)
            row[i] = { (int) i, (double) example.features[(int) i] };

        row[numFeatures] = { -1, 0.0 };
        rows[j] = row;
        labels[j] = (double) example.label;
    }

    svm_problem problem {};
    problem.l = (int) numExamples;
    problem.y = labels.data();
    problem.x = rows.data();

    trainedModel.reset();
    fresh->model = svm_train (&problem, &parameters);
    trainedModel = std::move (fresh);
}

void SVMPatternClassifier::clearModel() { trainedModel.reset(); }

int SVMPatternClassifier::classify (const juce::Array<float>& features)
{
    if (trainedModel == nullptr)
        return -1;

    const auto n = (size_t) features.size();

    if (query.size() < n + 1)
        query.resize (n + 1);

    for (size_t i = 0; i < n; ++i)
        query[i] = { (int) i, (double) features.getUnchecked ((int) i) };

    query[n] = { -1, 0.0 };
    return (int) svm_predict (trainedModel->model, query.data());
}

std::unique_ptr<PatternClassifier> SVMPatternClassifier::createUntrainedCopy() const
{
    auto copy = std::make_unique<SVMPatternClassifier> (numInputs, numClasses);
    copy->parameters.kernel_type = parameters.kernel_type;
    copy->parameters.gamma = parameters.gamma;
    copy->parameters.C = parameters.C;
    copyExamplesInto (*copy);
    return copy;
}

void SVMPatternClassifier::swapModelWith (PatternClassifier& other)
{
    if (auto* svm = dynamic_cast<SVMPatternClassifier*> (&other))
        std::swap (trainedModel, svm->trainedModel);
    else
        jassertfalse;
}
