#pragma once

#include "devices/PatternClassifier.h"

#include <libsvm/svm.h>

#include <vector>

/**
    Support-vector classification (C-SVC, radial-basis kernel, gamma 7, C 100)
    through libsvm. The features enter the kernel unscaled. Once trained,
    every vector gets one of the trained labels.
*/
class SVMPatternClassifier final : public PatternClassifier
{
public:
    SVMPatternClassifier (int numInputs, int numClasses);
    ~SVMPatternClassifier() override;

    void reset() override;
    void train() override;
    void clearModel() override;

    /** Allocates nothing for vectors no longer than numInputs. */
    int classify (const juce::Array<float>& features) override;

    std::unique_ptr<PatternClassifier> createUntrainedCopy() const override;
    void swapModelWith (PatternClassifier& other) override;

    bool hasModel() const noexcept { return trainedModel != nullptr; }
    const svm_parameter& getParameters() const noexcept { return parameters; }

private:
    /**
        A libsvm model with the node lists its support vectors point into, and
        room for what a prediction works out: libsvm's own prediction
        allocates on every call.
    */
    struct Model
    {
        ~Model();

        /** The class libsvm would give the vector (one-against-one voting), allocating nothing. */
        int predict (const svm_node* x, double gamma);

        std::vector<svm_node> nodes;
        svm_model* model = nullptr;
        std::vector<double> kernelValues;
        std::vector<int> firstOfClass, votes;
    };

    std::unique_ptr<Model> trainedModel;
    svm_parameter parameters {};
    std::vector<svm_node> query;

    JUCE_DECLARE_NON_COPYABLE (SVMPatternClassifier)
};
